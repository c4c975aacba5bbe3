#!/usr/bin/env python3
"""make bench's host measurements and its one table.

    bench-table.py inputs  BUILD WORK   the mixed corpus, the large mixed tree and their cabinets (once)
    bench-table.py measure BUILD WORK   extraction, MSZIP decode and encoders, written to WORK/results
    bench-table.py table   BUILD WORK   the table of every comparison, printed and written as Markdown

Every comparison runs ours and the peer alternately (A B A B ...), RUNS rounds (default 5), and keeps
the wall time, the CPU time (user + system of the command and everything it waited for) and the peak
resident memory of each run. The table gives the median and the range (min-max) of each, and the speed
of ours against the peer as peer time / our time (above 1: ours is faster).
BENCH_QUICK=1 takes 2 rounds and small inputs, to check the script itself.
"""
import json
import os
import shutil
import statistics
import subprocess
import sys
import time

QUICK = os.environ.get('BENCH_QUICK', '0') not in ('', '0')
RUNS = int(os.environ.get('RUNS', '2' if QUICK else '5'))
ENCODER_RUNS = int(os.environ.get('ENCODER_RUNS', str(RUNS)))
MB = 1e6
ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..'))
SHARED = os.path.abspath(os.path.join(ROOT, '..', 'shared'))

# The mixed corpus (text, source code, binaries) and the large mixed tree: bytes per kind and where the
# files come from (sorted paths, files taken whole until the kind has its bytes).
TEXT_NAMES = ('.txt', '.html', '.pm', '.xml', '.css', '.js', '.json', '.md', '.rst', '.tex', '.svg', '.csv')
SOURCE_NAMES = ('.h', '.hpp', '.py', '.c', '.cc', '.cpp', '.pl', '.sh', '.rb', '.tcl', '.el')
KINDS = {
    'corpus': [
        ('text', 24 << 20, ['/usr/share/doc', '/usr/share/common-licenses', '/usr/share/perl5'],
         lambda n: n.endswith(('.txt', '.pm', '.html')) or n == 'copyright'),
        ('source', 24 << 20, ['/usr/include', '/usr/src', '/usr/lib/python3'],
         lambda n: n.endswith(('.h', '.hpp', '.py', '.c', '.cc'))),
        ('binary', 24 << 20, ['/usr/lib/x86_64-linux-gnu', '/usr/bin'], lambda n: '.so' in n),
    ],
    'tree400': [
        ('text', 130_000_000, ['/usr/share'], lambda n: n.endswith(TEXT_NAMES) or n == 'copyright'),
        ('source', 110_000_000, ['/usr/include', '/usr/src', '/usr/lib/python3', '/usr/share/perl', '/usr/lib/llvm-14'],
         lambda n: n.endswith(SOURCE_NAMES)),
        ('binary', 160_000_000, ['/usr/lib', '/usr/bin', '/usr/libexec'],
         lambda n: '.so' in n or n.endswith(('.a', '.o'))),
    ],
}
QUICK_SCALE = {'corpus': 1 / 6, 'tree400': 1 / 10}


def log(*words):
    print('[bench]', *words, file=sys.stderr, flush=True)


def gather(dest, kinds, scale):
    """Copies regular files into dest/KIND/N-NAME until each kind has its bytes (what one kind finds
    too little of, the next takes)."""
    shutil.rmtree(dest, ignore_errors=True)
    short = 0
    for kind, goal, roots, take in kinds:
        goal = int(goal * scale) + short
        folder = os.path.join(dest, kind)
        os.makedirs(folder)
        files = []
        for root in roots:
            for top, dirs, names in os.walk(root):
                dirs.sort()
                files += [os.path.join(top, n) for n in names if take(n)]
        total = n = 0
        for f in sorted(files):
            try:
                size = os.path.getsize(f)
                if os.path.islink(f) or not os.path.isfile(f) or size == 0 or (QUICK and size > goal):
                    continue
                shutil.copyfile(f, os.path.join(folder, '%d-%s' % (n, os.path.basename(f))))
            except OSError:
                continue
            total += size
            n += 1
            if total >= goal:
                break
        short = max(0, goal - total)


def tree_bytes(path):
    return sum(os.path.getsize(os.path.join(t, n)) for t, _, names in os.walk(path) for n in names)


def tree_files(path):
    return sum(len(names) for _, _, names in os.walk(path))


class Failed(Exception):
    pass


def run(cmd, cwd=None):
    """Runs cmd; returns (wall s, CPU s, peak RSS KiB) of it and everything it waited for."""
    t0 = time.monotonic()
    p = subprocess.Popen(cmd, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    err = p.stderr.read()
    _, status, usage = os.wait4(p.pid, 0)
    wall = time.monotonic() - t0
    p.returncode = os.waitstatus_to_exitcode(status)
    if p.returncode != 0:
        raise Failed('%s: exit %d: %s' % (' '.join(cmd), p.returncode, err.decode(errors='replace')[-500:]))
    return {'wall': wall, 'cpu': usage.ru_utime + usage.ru_stime, 'rss': usage.ru_maxrss}


def zvpack(build):
    return os.path.join(build, 'tools', 'zvpack', 'zvpack')


# Cabinets for extraction: (name, tree, method), made once with `zvpack cab` (remove WORK/cabs to remake).
EXTRACT_CABS = [('mszip', 'corpus', 'mszip'), ('lzx21', 'corpus', 'lzx:21'), ('quantum21', 'corpus', 'quantum:21'),
                ('tree400-mszip', 'tree400', 'mszip'), ('tree400-lzx21', 'tree400', 'lzx:21'),
                ('tree400-quantum21', 'tree400', 'quantum:21')]
SHARED_LZX = ['corpus/cab/go-cab/lzx.cab', 'corpus/cab/cabextract/large-files-cab.cab']


def inputs(build, work):
    for name in ('corpus', 'tree400'):
        done = os.path.join(work, name + '.done')
        if not os.path.exists(done):
            log('making', name, 'in', os.path.join(work, name))
            gather(os.path.join(work, name), KINDS[name], QUICK_SCALE[name] if QUICK else 1)
            open(done, 'w').close()
        path = os.path.join(work, name)
        log('%s: %d bytes in %d files' % (name, tree_bytes(path), tree_files(path)))
    cabs = os.path.join(work, 'cabs')
    os.makedirs(cabs, exist_ok=True)
    for name, tree, method in EXTRACT_CABS:
        cab = os.path.join(cabs, name + '.cab')
        if not os.path.exists(cab):
            log('packing', tree, 'as', method)
            run([zvpack(build), 'cab', '-o', cab + '.part', '--compress', method, os.path.join(work, tree)])
            os.rename(cab + '.part', cab)


def stats(values):
    s = sorted(values)
    return {'median': statistics.median(s), 'min': s[0], 'max': s[-1], 'all': values}


def summary(runs):
    return {k: stats([r[k] for r in runs]) for k in ('wall', 'cpu', 'rss')}


def interleave(pairs, rounds, label):
    """pairs: {name: [(prepare, cmd, cwd), ...]}: each round runs every command once, in order."""
    got = {name: [[] for _ in cmds] for name, cmds in pairs.items()}
    for r in range(rounds):
        for name, cmds in pairs.items():
            for i, (prepare, cmd, cwd) in enumerate(cmds):
                if prepare:
                    prepare()
                got[name][i].append(run(cmd, cwd))
        log('%s: round %d of %d' % (label, r + 1, rounds))
    return {name: [summary(x) for x in runs] for name, runs in got.items()}


def fresh(path):
    def prepare():
        shutil.rmtree(path, ignore_errors=True)
        os.makedirs(path)
    return prepare


def measure_extraction(build, work):
    out = os.path.join(work, 'out')
    cabs = [(name, os.path.join(work, 'cabs', name + '.cab')) for name, _, _ in EXTRACT_CABS]
    cabs += [(os.path.basename(p), os.path.join(SHARED, p)) for p in SHARED_LZX]
    pairs = {}
    sizes = {}
    for name, cab in cabs:
        pairs[name] = [(fresh(out), [zvpack(build), 'extract', cab, '-d', out], None),
                       (fresh(out), ['cabextract', '-q', '-d', out, cab], None)]
        fresh(out)()
        run(['cabextract', '-q', '-d', out, cab])
        sizes[name] = tree_bytes(out)
    result = interleave(pairs, RUNS, 'extraction')
    shutil.rmtree(out, ignore_errors=True)
    return {name: {'ours': r[0], 'peer': r[1], 'bytes': sizes[name]} for name, r in result.items()}


def measure_mszip_decode(build):
    """The MSZIP block decode benchmark: ours against zlib's inflate on the same blocks, repetitions in
    random interleaved order (one process; the blocks are made once)."""
    binary = os.path.join(build, 'bench', 'cabinet', 'cabinet_mszip_bench')
    p = subprocess.run([binary, '--benchmark_repetitions=%d' % RUNS, '--benchmark_enable_random_interleaving=true',
                        '--benchmark_format=json'], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=True)
    report = json.loads(p.stdout)
    times = {}
    for b in report['benchmarks']:
        if b.get('run_type') != 'iteration':
            continue
        scale = {'ns': 1e-9, 'us': 1e-6, 'ms': 1e-3, 's': 1}[b.get('time_unit', 'ns')]
        entry = times.setdefault(b['run_name'], {'wall': [], 'cpu': [], 'speed': []})
        entry['wall'].append(b['real_time'] * scale)
        entry['cpu'].append(b['cpu_time'] * scale)
        entry['speed'].append(b.get('bytes_per_second', 0))
    names = sorted(times)
    ours = [n for n in names if 'Ours' in n]
    peer = [n for n in names if 'Zlib' in n]
    if not ours or not peer:
        raise Failed('mszip bench: no ours/zlib pair in %s' % names)
    pick = lambda n: {k: stats(v) for k, v in times[n].items() if k != 'speed'}  # noqa: E731
    per_round_bytes = statistics.median(times[ours[0]]['speed']) * statistics.median(times[ours[0]]['wall'])
    return {'ours': pick(ours[0]), 'peer': pick(peer[0]), 'bytes': per_round_bytes}


def relative_files(tree):
    return sorted(os.path.relpath(os.path.join(t, n), tree) for t, _, names in os.walk(tree) for n in names)


def encoders(build, work):
    corpus = os.path.join(work, 'corpus')
    enc = os.path.join(work, 'enc')
    os.makedirs(enc, exist_ok=True)
    z = zvpack(build)
    rows = [('zvpack cab mszip', [z, 'cab', '-o', enc + '/mszip.cab', '--compress', 'mszip', corpus], 'mszip.cab'),
            ('zvpack cab mszip:best', [z, 'cab', '-o', enc + '/mszip-best.cab', '--compress', 'mszip:best', corpus],
             'mszip-best.cab'),
            ('zvpack build mszip', [z, 'build', '-o', enc + '/package.exe', '--compress', 'mszip', corpus], 'package.exe'),
            ('zvpack cab lzx:21 (fast)', [z, 'cab', '-o', enc + '/lzx21.cab', '--compress', 'lzx:21', corpus], 'lzx21.cab'),
            ('zvpack cab lzx:21:best', [z, 'cab', '-o', enc + '/lzx21-best.cab', '--compress', 'lzx:21:best', corpus],
             'lzx21-best.cab'),
            ('zvpack cab quantum:21 (fast)', [z, 'cab', '-o', enc + '/q21.cab', '--compress', 'quantum:21', corpus],
             'q21.cab'),
            ('zvpack cab quantum:21:best', [z, 'cab', '-o', enc + '/q21-best.cab', '--compress', 'quantum:21:best', corpus],
             'q21-best.cab'),
            ('gcab -c -z', ['gcab', '-c', '-z', enc + '/gcab.cab'] + relative_files(corpus), 'gcab.cab'),
            ('gzip -9 (one tar)', ['sh', '-c', 'tar -C "$1" -cf - . | gzip -9 >"$2"', 'sh', corpus, enc + '/tar.gz'],
             'tar.gz'),
            ('xz -6 (one tar, one thread)', ['sh', '-c', 'tar -C "$1" -cf - . | xz -6 -T1 >"$2"', 'sh', corpus,
                                             enc + '/tar.xz'], 'tar.xz')]
    pairs = {name: [(None, cmd, corpus)] for name, cmd, _ in rows}
    result = interleave(pairs, ENCODER_RUNS, 'encoders')
    out = {}
    for name, _, file in rows:
        path = os.path.join(enc, file)
        check = None
        if file.endswith('.cab'):
            check = subprocess.run(['cabextract', '-q', '-t', path], stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL).returncode == 0
        out[name] = {'run': result[name][0], 'size': os.path.getsize(path), 'check': check}
    return {'input': tree_bytes(corpus), 'rows': out, 'order': [r[0] for r in rows]}


def measure(build, work):
    results = os.path.join(work, 'results')
    os.makedirs(results, exist_ok=True)
    only = os.environ.get('BENCH_ONLY', 'extraction,decode,encoders').split(',')
    steps = {'extraction': lambda: measure_extraction(build, work), 'decode': lambda: measure_mszip_decode(build),
             'encoders': lambda: encoders(build, work)}
    for name in only:
        log('measuring', name)
        data = steps[name]()
        data['load'] = open('/proc/loadavg').read().split()[:3]
        data['when'] = time.strftime('%Y-%m-%d %H:%M:%S %Z')
        with open(os.path.join(results, name + '.json'), 'w') as f:
            json.dump(data, f)


# --- the table -----------------------------------------------------------------------------------

def num(x):
    return '%.3f' % x if x < 10 else '%.1f' % x


def rng(s):
    return '%s (%s-%s)' % (num(s['median']), num(s['min']), num(s['max']))


def times_cell(r):
    return 'CPU %s s; wall %s s' % (rng(r['cpu']), rng(r['wall']))


def speed(ours, peer):
    return '**%.2f** CPU; %.2f wall' % (peer['cpu']['median'] / ours['cpu']['median'],
                                        peer['wall']['median'] / ours['wall']['median'])


def mbps(nbytes, r):
    rate = lambda t: '%.1f' % (nbytes / MB / t) if nbytes / MB / t < 10 else '%.0f' % (nbytes / MB / t)  # noqa: E731
    return '%s MB/s CPU, %s MB/s wall' % (rate(r['cpu']['median']), rate(r['wall']['median']))


def load_json(path):
    try:
        with open(path) as f:
            return json.load(f)
    except OSError:
        return None


def wall_only(values):
    return {'wall': stats(values)}


def read_column(path):
    with open(path) as f:
        return [float(line.split()[0]) for line in f if line.strip()]


EXTRACT_LABELS = {
    'mszip': 'extract MSZIP, mixed corpus', 'lzx21': 'extract LZX:21, mixed corpus',
    'quantum21': 'extract Quantum:21, mixed corpus', 'tree400-mszip': 'extract MSZIP, large mixed tree',
    'tree400-lzx21': 'extract LZX:21, large mixed tree', 'tree400-quantum21': 'extract Quantum:21, large mixed tree',
    'lzx.cab': 'extract LZX:21, shared go-cab/lzx.cab', 'large-files-cab.cab': 'extract LZX:21, shared large-files-cab.cab'}


def table(build, work, stub_results, stub_inputs, wizard_json, stub_exe, out_md):
    res = os.path.join(work, 'results')
    rows = []
    loads = []
    add = rows.append
    ext = load_json(os.path.join(res, 'extraction.json'))
    if ext:
        loads.append('extraction %s' % ' '.join(ext['load']))
        for name, r in ext.items():
            if name in ('load', 'when'):
                continue
            add((EXTRACT_LABELS.get(name, name) + ' (%.1f MB out)' % (r['bytes'] / MB), 'zvpack extract',
                 times_cell(r['ours']), 'cabextract', times_cell(r['peer']), speed(r['ours'], r['peer']),
                 'ours ' + mbps(r['bytes'], r['ours'])))
    dec = load_json(os.path.join(res, 'decode.json'))
    if dec:
        loads.append('decode %s' % ' '.join(dec['load']))
        add(('MSZIP decode alone, %.0f MB of blocks' % (dec['bytes'] / MB), 'ours', times_cell(dec['ours']),
             'zlib inflate', times_cell(dec['peer']), speed(dec['ours'], dec['peer']),
             'ours ' + mbps(dec['bytes'], dec['ours'])))
    enc = load_json(os.path.join(res, 'encoders.json'))
    if enc:
        loads.append('encoders %s' % ' '.join(enc['load']))
        n = enc['input']
        peers = {'zvpack cab mszip': 'gcab -c -z', 'zvpack cab mszip:best': 'gcab -c -z',
                 'zvpack build mszip': 'gcab -c -z', 'zvpack cab lzx:21 (fast)': 'xz -6 (one tar, one thread)',
                 'zvpack cab lzx:21:best': 'xz -6 (one tar, one thread)',
                 'zvpack cab quantum:21 (fast)': 'gzip -9 (one tar)',
                 'zvpack cab quantum:21:best': 'gzip -9 (one tar)'}
        for name in enc['order']:
            r = enc['rows'][name]
            note = '%d bytes = %.1f %% of %.1f MB; %s; peak RSS %.0f MB' % (
                r['size'], 100 * r['size'] / n, n / MB, mbps(n, r['run']), r['run']['rss']['median'] / 1024)
            if r['check'] is not None:
                note += '; cabextract -t %s' % ('passes' if r['check'] else 'FAILS')
            peer = peers.get(name)
            if peer:
                p = enc['rows'][peer]
                add(('encode ' + name.replace('zvpack ', ''), name, times_cell(r['run']), peer, times_cell(p['run']),
                     speed(r['run'], p['run']) + '; size %.3f' % (r['size'] / p['size']), note))
            else:
                add(('encode: peer ' + name, '', '', name, times_cell(r['run']), '', note))
    if stub_results and os.path.isdir(stub_results):
        for kind, label in (('big', 'one large file'), ('small', 'many small files')):
            f = os.path.join(stub_results, 'stub-' + kind)
            if not os.path.exists(f):
                continue
            silent = read_column(f)
            floor = [a + b + c for a, b, c in zip(read_column(os.path.join(stub_results, 'trivial')),
                                                   read_column(os.path.join(stub_results, 'cp-' + kind)),
                                                   read_column(os.path.join(stub_results, 'decode-' + kind)))]
            o, p = wall_only(silent), wall_only(floor)
            tree = os.path.join(stub_inputs or '', kind)
            if os.path.isdir(tree):
                files = tree_files(tree)
                label += ', %.0f MB in %d file%s' % (tree_bytes(tree) / MB, files, '' if files == 1 else 's')
            add(('stub silent run under Wine, ' + label, 'wine package.exe /s', 'wall %s s' % rng(o['wall']),
                 'Wine trivial program + cp + zvpack extract', 'wall %s s' % rng(p['wall']),
                 '%.2f wall: ours takes %.2f times the sum (goal at most 1.5)' % (
                     p['wall']['median'] / o['wall']['median'], o['wall']['median'] / p['wall']['median']),
                 'wall only (Wine spreads its work over the wineserver); the sum is taken round by round'))
            wcopy = os.path.join(stub_results, 'wcopy-' + kind)
            if os.path.exists(wcopy):
                floor = [a + b + c for a, b, c in zip(read_column(os.path.join(stub_results, 'trivial')),
                                                       read_column(wcopy),
                                                       read_column(os.path.join(stub_results, 'decode-' + kind)))]
                p = wall_only(floor)
                add(('the same run against a copy by a Windows program under Wine', 'wine package.exe /s',
                     'wall %s s' % rng(o['wall']), 'Wine trivial program + the same tree copied under Wine + '
                     'zvpack extract', 'wall %s s' % rng(p['wall']), '%.2f wall: ours takes %.2f times the sum' % (
                         p['wall']['median'] / o['wall']['median'], o['wall']['median'] / p['wall']['median']),
                     'what creating the files costs under Wine whatever the program'))
    wiz = load_json(wizard_json) if wizard_json else None
    if wiz:
        o, p = wall_only(wiz['package']), wall_only(wiz['trivial'])
        add(('time to the first wizard page under Wine', 'package', 'wall %s s' % rng(o['wall']),
             'trivial dialog program', 'wall %s s' % rng(p['wall']),
             '%.2f wall: ours takes %.2f times as long (goal at most 1.5)' % (
                 p['wall']['median'] / o['wall']['median'], o['wall']['median'] / p['wall']['median']), ''))
    if stub_exe and os.path.exists(stub_exe):
        without = subprocess.run([sys.executable, os.path.join(ROOT, 'tests', 'pe_resources.py'),
                                  'size-without-bitmaps', stub_exe], stdout=subprocess.PIPE, text=True).stdout.strip()
        add(('stub size', 'zvsfx.exe', '%d bytes; %s without its bitmaps' % (os.path.getsize(stub_exe), without),
             'budget', '65,536 bytes without bitmaps', '', ''))

    head = ['comparison', 'ours', 'ours: median (min-max)', 'peer', 'peer: median (min-max)',
            'speed ours/peer (peer time / our time)', 'notes']
    lines = ['| ' + ' | '.join(head) + ' |', '|' + '---|' * len(head)]
    lines += ['| ' + ' | '.join(c.replace('|', '/') for c in row) + ' |' for row in rows]
    runs_note = '%d interleaved rounds (encoders %d)' % (RUNS, ENCODER_RUNS)
    intro = ['Measured %s on %s, %s%s; load average (1, 5, 15 min) when each part ended: %s.' % (
        time.strftime('%Y-%m-%d'), os.uname().nodename, runs_note, ', QUICK mode' if QUICK else '',
        '; '.join(loads) or 'n/a')]
    text = '\n'.join(intro + [''] + lines) + '\n'
    with open(out_md, 'w') as f:
        f.write(text)
    print('== make bench: one table (also in %s)' % out_md)
    print(text)


def main():
    what, build, work = sys.argv[1:4]
    build, work = os.path.abspath(build), os.path.abspath(work)
    os.makedirs(work, exist_ok=True)
    try:
        if what == 'inputs':
            inputs(build, work)
        elif what == 'measure':
            measure(build, work)
        elif what == 'table':
            args = dict(a.split('=', 1) for a in sys.argv[4:])
            table(build, work, args.get('stub-results'), args.get('stub-inputs'), args.get('wizard'), args.get('stub'),
                  args.get('out', os.path.join(build, 'bench-table.md')))
        else:
            sys.exit('bench-table: unknown step ' + what)
    except Failed as e:
        sys.exit('bench-table: ' + str(e))


if __name__ == '__main__':
    main()
