#!/usr/bin/env python3
"""Walks one wizard case: starts the package through uidriver, replays the row's steps against the
wizard frame (which page shows, button states, texts, message boxes, presses and keys), checks the
painting on screenshots, and finally the exit code and the files. Run by run-wizard-case.sh inside
a Wine session (WINEPREFIX and DISPLAY set); prints one line per problem and exits 1 when there was
one.

Steps, joined by " ;; ":
  page D                  wait (up to 3 minutes) until the frame shows page D (dialog number), then
                          take a screenshot
  next | back | finish | cancel   press that frame button (fails when it is hidden or disabled)
  key KEY...              key presses to the frame's focused control (uidriver's key names)
  buttons NAME=STATE...   back, next, finish, cancel, help, brand: enabled, disabled or hidden
  text ID=TEXT            control ID of the shown page or the frame has this text; text D:ID=TEXT:
                          control ID of page D (shown or hidden); text ID~REGEX: the text matches
                          REGEX (searched; line ends read as \n)
  textfile ID=FILE        control ID shows the whole of FILE (under tests/e2e/fixtures, up to its
                          first zero byte; line ends compared as \n)
  charformat ID POS=WANT  the character at POS of rich-edit ID has this format, uidriver's
                          `bold|regular HEIGHT FACE` (twips) or its start, e.g. "bold 240"
  send ID MSG WP LP=N     message MSG (numbers WP, LP) to control ID of the shown page answers N
  click ID                a real mouse click in the middle of control ID
  press ID                press control ID of the shown page (a radio button, a check box ...)
  checked ID=N            control ID of the shown page has check state N (0 or 1)
  set ID=TEXT             WM_SETTEXT on control ID of the shown page (an edit as if typed); a TEXT
                          in double quotes keeps the blanks at its ends
  controls ID=STATE...    controls of the shown page: enabled, disabled, checked or unchecked
  browser cancel | browser ok     the system's folder browser opened by the page: answered with
                          Cancel, or with OK on the folder it selects first
  default ID | focus ID   the frame's default button, or the control with the keyboard focus, is ID
  caption=TEXT            the frame's caption; caption~REGEX: it matches REGEX
  visited D...            the frame holds exactly these pages' windows (the pages shown so far)
  status~REGEX            the status line (control 125) comes to match REGEX
  bar-moves               the progress bar's filled part grows between two screenshots
  box CAPTION => TEXT [answer N]   a message box with this caption and text; answered with OK or N;
                          box CAPTION =~ REGEX [answer N]: its text matches REGEX
  no-box CAPTION          a second later, no message box with this caption is there
  shot LABEL              a screenshot of the frame as it is now
  header-painted          on the last screenshot: the strip is white down to separator 1004 and the
                          header image stands flush with the client's top right corner
  side-image              on the last screenshot: the side image fills the client's top left corner
  brand shown | brand hidden      the engraved brand text at the lower left, or none
  wait-exit               the package ends
  type ID TEXT            type TEXT into control ID (of the shown page), one character at a time
  paste ID TEXT           paste TEXT into control ID at its caret; in both, <C*N> stands for N times
                          the character C (<p*127>)
  frame enabled | frame disabled  the frame window takes input, or not (while a prompt is open)
  window TITLE => ACTION  on another top-level window of the package captioned TITLE, or showing
                          control ID for TITLE has=ID (waited for up to 3 minutes): text ID=TEXT
                          (waits until control ID reads TEXT, so a check of the path tells one prompt
                          from the next), press ID, key KEY, or texts (as the step below)
  texts                   every text of the shown page and the frame that the language file
                          (language=FILE) words reads as the file has it, decoded from the file's
                          code page: the caption's part, the buttons, the page's controls (%s being the
                          title), the default welcome, whose heading is in the face the file names
                          in [Fonts] 328 and whose body in the dialog face of [Fonts] 6002 (the
                          shipped files name faces that Wine has, or maps for Japanese)
  placeholders            no visible text of the shown page or the frame is a placeholder: a control
                          whose text is its own id number, a caption that is empty or ends in " -",
                          a button without text; on the pages with a header strip, the title and
                          subtitle are drawn on it (dark pixels in its upper and lower half)
"""
import os
import re
import struct
import subprocess
import sys
import time

# The pages drawn with the header strip (title and subtitle on white, the header image at the right).
HEADER_PAGES = {1001, 1002, 1003, 1005, 1007}
# The frame's buttons and the language file's keys that word them.
BUTTON_TEXTS = {12323: ('WizardButtons', 1), 12324: ('WizardButtons', 2), 2: ('WizardButtons', 3),
                12325: ('FinishButton', 1)}
BUTTONS = {'back': 12323, 'next': 12324, 'finish': 12325, 'cancel': 2, 'help': 9, 'brand': 1006}
FRAME_CONTROLS = {1004, 1005, 12323, 12324, 12325, 2, 9, 1006}
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, '..', '..'))
IMAGES = os.path.join(ROOT, 'src', 'resources', 'images')


def winpath(p):
    return 'Z:' + p.replace('/', '\\')


def read_bmp(path):
    """A 24-bit BMP as rows of (r, g, b) tuples, top row first."""
    with open(path, 'rb') as f:
        d = f.read()
    offset = struct.unpack_from('<I', d, 10)[0]
    w, h = struct.unpack_from('<ii', d, 18)
    bits = struct.unpack_from('<H', d, 28)[0]
    rows = []
    if bits == 24:
        stride = (w * 3 + 3) & ~3
        for y in range(abs(h)):
            src = y if h < 0 else abs(h) - 1 - y
            o = offset + src * stride
            rows.append([(d[o + 3 * x + 2], d[o + 3 * x + 1], d[o + 3 * x]) for x in range(w)])
    elif bits == 8:
        hs = struct.unpack_from('<I', d, 14)[0]
        table = [(d[14 + hs + 4 * i + 2], d[14 + hs + 4 * i + 1], d[14 + hs + 4 * i]) for i in range(256)]
        stride = (w + 3) & ~3
        for y in range(abs(h)):
            src = y if h < 0 else abs(h) - 1 - y
            o = offset + src * stride
            rows.append([table[d[o + x]] for x in range(w)])
    return rows


def lines_of(text, escaped=True):
    """A control's text as dump escapes it (or as it stands), with every line end read as \\n."""
    if escaped:
        text = re.sub(r'\\(.)', lambda m: {'t': '\t', 'r': '\r', 'n': '\n'}.get(m.group(1), m.group(1)), text)
    return text.replace('\r\n', '\n').replace('\r', '\n')


def language_file(path):
    """A language file as {section: {number: text}}, decoded from the code page its first line names."""
    with open(path, 'rb') as f:
        data = f.read()
    m = re.match(rb'.*code page (\d+)', data)
    code_page = 'cp' + (m.group(1).decode() if m else '1252')
    sections, current = {}, None
    for line in data.decode(code_page).splitlines():
        if line.startswith(';') or not line.strip():
            continue
        m = re.match(r'\[(.*)\]\s*$', line)
        if m:
            current = sections.setdefault(m.group(1), {})
        elif current is not None and '=' in line:
            key, value = line.split('=', 1)
            if key.strip().isdigit():
                current[int(key)] = value
    return code_page, sections


def page_of(ids):
    """The dialog number of a page from the controls it has."""
    if 1008 in ids:
        return 1005
    if 1028 in ids:
        return 1003
    if 121 in ids:
        return 1001
    if 108 in ids:
        return 1007
    if 1021 in ids:
        return 1000
    if 100 in ids and 133 in ids:
        return 1006
    if 1000 in ids and 103 in ids:
        return 1002
    return None


class Dump:
    """The frame as uidriver's dump shows it: caption, frame controls, pages and their controls."""

    def __init__(self, text):
        self.caption = None
        self.enabled = None
        self.frame = {}
        self.pages = []  # (dialog, visible, {id: (enabled, visible, text)})
        current = None
        # Split at line feeds alone: read as Latin-1, a trail byte 0x85 of a double-byte character is
        # a line break to splitlines().
        for line in text.split('\n'):
            f = line.split('\t')
            if len(f) < 6:
                continue
            if f[0] == 'caption':
                self.caption = f[5]
                self.enabled = f[2] == '1'
                continue
            cid = int(f[0]) if f[0].lstrip('-').isdigit() else -1
            entry = (f[2] == '1', f[3] == '1', f[5], f[4], f[1])
            if f[1] == '#32770' and cid == 0:
                current = [None, f[3] == '1', {}]
                self.pages.append(current)
            elif cid in FRAME_CONTROLS and f[1] in ('Static', 'Button'):
                current = None
                self.frame[cid] = entry
            elif current is not None:
                current[2][cid] = entry
        for p in self.pages:
            p[0] = page_of(p[2])

    def shown(self):
        for dialog, visible, controls in self.pages:
            if visible:
                return dialog, controls
        return None, {}

    def control(self, cid):
        _, controls = self.shown()
        return controls.get(cid) or self.frame.get(cid)


class Case:
    def __init__(self, args):
        self.uidriver = args['uidriver']
        self.exe = args['exe']
        self.name = args['case']
        self.work = args['work']
        self.artifacts = args['artifacts']
        self.problems = []
        self.shots = 0
        self.last_shot = None
        self.dump = None
        self.launcher = None
        self.language = language_file(args['language']) if args.get('language') else None

    # ---- uidriver -------------------------------------------------------------------------------
    def driver(self, *actions, timeout=40):
        """Runs uidriver once; a run that hangs (seen rarely under Wine while the stub switches pages)
        counts as a failed run."""
        try:
            r = subprocess.run(['wine', self.uidriver] + list(actions), capture_output=True, text=True, encoding='latin-1',
                               timeout=timeout, stdin=subprocess.DEVNULL)
        except subprocess.TimeoutExpired:
            return 124, '', 'uidriver hung'
        return r.returncode, r.stdout.replace('\r', ''), r.stderr.replace('\r', '')

    def frame(self, *actions, seconds=10):
        # The frame's caption has " - " (title and caption part) or is empty; message boxes have neither.
        return self.driver('timeout', str(seconds), 'wait', 'exe=' + os.path.basename(self.exe), 'class=#32770',
                           'title~^$| - ', *actions)

    def read_frame(self):
        rc, out, err = self.frame('dump')
        if rc != 0:
            return None
        self.dump = Dump(out)
        return self.dump

    def poll(self, test, seconds, what):
        """Reads the frame until `test` holds; `what` describes the failure from the last reading."""
        end = time.time() + seconds
        failures = 0
        while True:
            d = self.read_frame()
            if d is None:
                failures += 1
            elif test(d):
                return d
            if time.time() > end:
                self.problems.append(what() + ('' if not failures else ' (%d readings failed)' % failures))
                return None
            time.sleep(0.2)

    def shot(self, label):
        self.shots += 1
        path = os.path.join(self.work, 'shot-%d-%s.bmp' % (self.shots, label))
        rc, _, err = self.frame('shot', winpath(path))
        if rc != 0:
            self.problems.append('screenshot %s failed: %s' % (label, err.strip()))
            return None
        self.last_shot = path
        return path

    def start(self, arguments):
        cmd = '"%s"%s' % (winpath(self.exe), (' ' + arguments) if arguments else '')
        self.launcher = subprocess.Popen(['wine', self.uidriver, 'timeout', '600', 'start', cmd, 'waitexit'],
                                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, encoding='latin-1',
                                         stdin=subprocess.DEVNULL)

    def exit_code(self, seconds=300):
        try:
            out, _ = self.launcher.communicate(timeout=seconds)
        except subprocess.TimeoutExpired:
            self.launcher.kill()
            return None
        for line in out.replace('\r', '').splitlines():
            f = line.split('\t')
            if f[0] == 'exit':
                return int(f[1])
        return None

    # ---- steps ----------------------------------------------------------------------------------
    def step(self, s):
        m = re.match(r'page (\d+)$', s)
        if m:
            want = int(m.group(1))
            if self.poll(lambda d: d.shown()[0] == want, 180,
                         lambda: 'page %d never showed (shown: %s)' % (want, self.dump and self.dump.shown()[0])):
                time.sleep(0.3)  # the posted button states and the repaint
                self.shot('p%d' % want)
            return
        m = re.match(r'click (\d+)$', s)
        if m:
            rc, _, err = self.frame('click', 'id=' + m.group(1))
            if rc != 0:
                self.problems.append('%s: %s' % (s, err.strip()))
            return
        m = re.match(r'(next|back|finish|cancel)$|press (\d+)$', s)
        if m:
            rc, _, err = self.frame('press', str(BUTTONS[m.group(1)]) if m.group(1) else m.group(2))
            if rc != 0:
                self.problems.append('%s: %s' % (s, err.strip()))
            return
        m = re.match(r'key (.+)$', s)
        if m:
            rc, _, err = self.frame('key', *m.group(1).split())
            if rc != 0:
                self.problems.append('key %s: %s' % (m.group(1), err.strip()))
            return
        if s.startswith('buttons '):
            want = dict(item.split('=') for item in s.split()[1:])

            def state(d, name):
                c = d.frame.get(BUTTONS[name])
                if not c:
                    return 'missing'
                return 'hidden' if not c[1] else ('enabled' if c[0] else 'disabled')
            self.poll(lambda d: all(state(d, n) == v for n, v in want.items()), 10,
                      lambda: 'buttons: want %s, have %s' % (want, self.dump and {n: state(self.dump, n) for n in want}))
            return
        m = re.match(r'text (\d+):(\d+)=(.*)$', s)
        if m:
            dialog, cid, want = int(m.group(1)), int(m.group(2)), m.group(3)

            def on_page(d):
                controls = next((p[2] for p in d.pages if p[0] == dialog), {})
                return controls.get(cid)
            self.poll(lambda d: on_page(d) and on_page(d)[2] == want, 10,
                      lambda: 'text %d:%d: want %r, have %r' % (dialog, cid, want, self.dump and on_page(self.dump)))
            return
        m = re.match(r'text (\d+)~(.*)$', s)
        if m:
            cid, rx = int(m.group(1)), re.compile(m.group(2))
            self.poll(lambda d: d.control(cid) and rx.search(lines_of(d.control(cid)[2])), 10,
                      lambda: 'text %d: want ~%r, have %r' % (cid, m.group(2), self.dump and self.dump.control(cid)))
            return
        m = re.match(r'textfile (\d+)=(.*)$', s)
        if m:
            cid = int(m.group(1))
            with open(os.path.join(HERE, 'fixtures', m.group(2)), 'rb') as f:
                want = lines_of(f.read().split(b'\0')[0].decode('latin-1'), escaped=False)
            self.poll(lambda d: d.control(cid) and lines_of(d.control(cid)[2]) == want, 10,
                      lambda: 'text %d: not the whole of %s (%d characters shown, %d in the file)' %
                      (cid, m.group(2), len(lines_of(self.dump.control(cid)[2])) if self.dump and
                       self.dump.control(cid) else -1, len(want)))
            return
        m = re.match(r'send (\d+) (\d+) (\d+) (\d+)=(-?\d+)$', s)
        if m:
            rc, out, err = self.frame('send', *m.group(1, 2, 3, 4))
            have = out.strip().split('\t')[-1] if rc == 0 else err.strip()
            if have != m.group(5):
                self.problems.append('%s: answered %r' % (s, have))
            return
        m = re.match(r'charformat (\d+) (\d+)=(.*)$', s)
        if m:
            rc, out, err = self.frame('charformat', m.group(1), m.group(2))
            have = ' '.join(out.strip().split('\t')[3:]) if rc == 0 else err.strip()
            if not have.startswith(m.group(3)):
                self.problems.append('charformat %s %s: want %r, have %r' % (m.group(1), m.group(2), m.group(3), have))
            return
        m = re.match(r'checked (\d+)=(\d)$', s)
        if m:
            cid, want = int(m.group(1)), m.group(2)
            self.poll(lambda d: d.control(cid) and d.control(cid)[3] == want, 10,
                      lambda: 'checked %d: want %s, have %r' % (cid, want, self.dump and self.dump.control(cid)))
            return
        m = re.match(r'set (\d+)=(.*)$', s)
        if m:
            text = m.group(2)
            if len(text) >= 2 and text[0] == text[-1] == '"':
                text = text[1:-1]  # blanks at the ends survive in double quotes
            rc, _, err = self.frame('settext', m.group(1), text)
            if rc != 0:
                self.problems.append('set %s: %s' % (m.group(1), err.strip()))
            return
        if s.startswith('controls '):
            want = dict(item.split('=') for item in s.split()[1:])

            def cstate(d, cid, kind):
                c = d.control(int(cid))
                if not c:
                    return 'missing'
                if kind in ('checked', 'unchecked'):
                    return 'checked' if c[3] == '1' else 'unchecked'
                return 'enabled' if c[0] else 'disabled'
            self.poll(lambda d: all(cstate(d, c, v) == v for c, v in want.items()), 10,
                      lambda: 'controls: want %s, have %s' %
                      (want, self.dump and {c: cstate(self.dump, c, v) for c, v in want.items()}))
            return
        m = re.match(r'browser (cancel|ok)$', s)
        if m:
            return self.browser(m.group(1))
        m = re.match(r'text (\d+)=(.*)$', s)
        if m:
            cid, want = int(m.group(1)), m.group(2)
            self.poll(lambda d: d.control(cid) and d.control(cid)[2] == want, 10,
                      lambda: 'text %d: want %r, have %r' % (cid, want, self.dump and self.dump.control(cid)))
            return
        m = re.match(r'caption=(.*)$', s)
        if m:
            self.poll(lambda d: d.caption == m.group(1), 10,
                      lambda: 'caption: want %r, have %r' % (m.group(1), self.dump and self.dump.caption))
            return
        m = re.match(r'(default|focus) (\d+)$', s)
        if m:
            what, want = m.group(1), m.group(2)
            have = None
            end = time.time() + 10
            while time.time() < end:
                rc, out, _ = self.frame(what)
                fields = out.strip().split('\t') if rc == 0 else []
                have = fields[1] if len(fields) > 1 else None
                if have == want:
                    return
                time.sleep(0.2)
            self.problems.append('%s: want %s, have %s' % (what, want, have))
            return
        m = re.match(r'caption~(.*)$', s)
        if m:
            rx = re.compile(m.group(1))
            self.poll(lambda d: d.caption is not None and rx.search(d.caption), 10,
                      lambda: 'caption: want ~%r, have %r' % (m.group(1), self.dump and self.dump.caption))
            return
        m = re.match(r'visited ([\d ]+)$', s)
        if m:
            want = sorted(int(v) for v in m.group(1).split())
            self.poll(lambda d: sorted(p[0] for p in d.pages) == want, 10,
                      lambda: 'pages: want %s, have %s' % (want, self.dump and sorted(p[0] or 0 for p in self.dump.pages)))
            return
        m = re.match(r'status~(.*)$', s)
        if m:
            rx = re.compile(m.group(1))
            self.poll(lambda d: d.control(125) and rx.search(d.control(125)[2]), 120,
                      lambda: 'status line never matched %r (last %r)' % (m.group(1), self.dump and self.dump.control(125)))
            return
        if s == 'bar-moves':
            return self.bar_moves()
        m = re.match(r'box (.*?) (=>|=~) (.*?)(?: \[answer (\d+)\])?$', s)
        if m:
            return self.box(m.group(1), m.group(3), m.group(4) or '1', m.group(2) == '=~')
        m = re.match(r'shot (\w+)$', s)
        if m:
            time.sleep(0.3)  # the repaint after the last step
            self.shot(m.group(1))
            return
        m = re.match(r'no-box (.*)$', s)
        if m:
            time.sleep(1)
            rc, out, _ = self.driver('absent', 'exe=' + os.path.basename(self.exe), 'title=' + m.group(1))
            if rc != 0:
                self.problems.append('a message box %r is shown' % m.group(1))
            return
        if s == 'texts':
            return self.check_texts()
        if s == 'placeholders':
            return self.check_placeholders()
        if s == 'header-painted':
            return self.check_header()
        if s == 'side-image':
            return self.check_side()
        m = re.match(r'brand (shown|hidden)$', s)
        if m:
            return self.check_brand(m.group(1) == 'shown')
        if s == 'wait-exit':
            return
        m = re.match(r'(type|paste) (\d+) (.*)$', s)
        if m:
            text = re.sub(r'<(.)\*(\d+)>', lambda r: r.group(1) * int(r.group(2)), m.group(3))
            rc, _, err = self.frame(m.group(1), m.group(2), text)
            if rc != 0:
                self.problems.append('%s %s: %s' % (m.group(1), m.group(2), err.strip()))
            return
        m = re.match(r'frame (enabled|disabled)$', s)
        if m:
            want = m.group(1) == 'enabled'
            self.poll(lambda d: d.enabled == want, 10,
                      lambda: 'frame: want %s, have enabled=%s' % (m.group(1), self.dump and self.dump.enabled))
            return
        m = re.match(r'window (.*?) => (.*)$', s)
        if m:
            return self.window(m.group(1), m.group(2))
        self.problems.append('unknown step %r' % s)

    def window(self, title, action):
        """An action on a second window of the package, such as the overwrite prompt over the frame."""
        find = ('timeout', '180', 'wait', 'exe=' + os.path.basename(self.exe),
                title if title.startswith('has=') else 'title=' + title)
        if action == 'texts':
            rc, out, err = self.driver(*find, 'dump', timeout=240)
            if rc != 0:
                self.problems.append('window %r: %s' % (title, err.strip()))
                return
            return self.compare_window_texts(title, out)
        m = re.match(r'text (\d+)=(.*)$', action)
        if m:
            # Short waits again and again: a previous window of the same title may still be going away
            # when one wait picks it.
            end = time.time() + 180
            while True:
                rc, out, err = self.driver('timeout', '5', *find[2:], 'until', m.group(1), 'text=' + m.group(2))
                if rc == 0:
                    break
                if time.time() > end:
                    _, out, _ = self.driver('timeout', '5', *find[2:], 'text', m.group(1))
                    self.problems.append('window %r: text %s: want %r, have %r (%s)' %
                                         (title, m.group(1), m.group(2), out.strip(), err.strip()))
                    return
            self.shots += 1
            self.driver(*find, 'shot', winpath(os.path.join(self.work, 'shot-%d-window.bmp' % self.shots)))
            return
        m = re.match(r'(press|key) (\S+)$', action)
        if not m:
            self.problems.append('unknown window action %r' % action)
            return
        rc, _, err = self.driver(*find, m.group(1), m.group(2), timeout=240)
        if rc != 0:
            self.problems.append('window %r: %s: %s' % (title, action, err.strip()))

    def box(self, caption, text, answer, pattern=False):
        box = ('timeout', '60', 'wait', 'exe=' + os.path.basename(self.exe), 'title=' + caption)
        rc, out, err = self.driver(*box, 'dump')
        if rc != 0:
            self.problems.append('no message box %r: %s' % (caption, err.strip()))
            return
        texts = [l.split('\t')[5] for l in out.split('\n') if l.startswith('65535\t')]
        if not (any(re.search(text, t) for t in texts) if pattern else text in texts):
            self.problems.append('message box %r: text %r, want %r' % (caption, texts, text))
        self.driver(*box, 'shot', winpath(os.path.join(self.work, 'shot-box-%d.bmp' % self.shots)))
        rc, _, err = self.driver(*box, 'answer', answer)
        if rc != 0:
            self.problems.append('message box %r not answered: %s' % (caption, err.strip()))

    def browser(self, answer):
        """The folder browser: a dialog of the stub's with the shell's folder tree (control 14145)."""
        browser = ('timeout', '30', 'wait', 'exe=' + os.path.basename(self.exe), 'class=#32770', 'has=14145')
        rc, _, err = self.driver(*browser, 'sleep', '300', 'shot', winpath(os.path.join(self.work, 'shot-browser-%d.bmp' % self.shots)))
        if rc != 0:
            self.problems.append('no folder browser: %s' % err.strip())
            return
        rc, _, err = self.driver(*browser, 'answer', '1' if answer == 'ok' else '2')
        if rc != 0:
            self.problems.append('folder browser not answered: %s' % err.strip())
            return
        rc, _, err = self.driver('timeout', '30', 'waitabsent', 'exe=' + os.path.basename(self.exe), 'class=#32770',
                                 'has=14145')
        if rc != 0:
            self.problems.append('the folder browser stayed: %s' % err.strip())

    # ---- pictures -------------------------------------------------------------------------------
    def bar_moves(self):
        def filled(path):
            rows = read_bmp(path)
            h = len(rows)
            return sum(1 for row in rows[int(h * 0.35):int(h * 0.75)] for (r, g, b) in row
                       if b >= 200 and r <= 120 and 100 <= g <= 210)
        first = self.shot('bar')
        if not first:
            return
        # Staging fills the bar once and extraction starts it again from empty: any growth between
        # two screenshots in a row counts.
        counts = [filled(first)]
        for _ in range(20):
            time.sleep(0.4)
            second = self.shot('bar')
            if second:
                counts.append(filled(second))
                if counts[-1] > counts[-2]:
                    return
        self.problems.append('the progress bar did not move (filled pixels %s)' % counts)

    @staticmethod
    def client_top(rows):
        """The client area's top: in the middle column, the first white row under the caption (the
        header strip, or the white band of a side-image page)."""
        h, w = len(rows), len(rows[0])
        x = w // 2
        return next((y for y in range(10, h // 2)
                     if rows[y][x] == (255, 255, 255) and rows[y - 1][x] != (255, 255, 255)), None)

    def client_origin(self, rows):
        """The client area's left edge, top and right edge (the first and last white columns of the
        header strip's second row)."""
        w = len(rows[0])
        y = self.client_top(rows)
        if y is None:
            return None
        left = next((i for i in range(2, 30) if rows[y + 2][i] == (255, 255, 255)), None)
        right = next((i for i in range(w - 3, w - 30, -1) if rows[y + 2][i] == (255, 255, 255)), None)
        return left, y, right

    def header_strip(self, what):
        """The header strip on the last screenshot: its rows, the client's left edge, the strip's top,
        the client's right edge, the separator under the strip and the header image; None (with a
        problem noted for WHAT) when there is none."""
        if not self.last_shot:
            self.problems.append('%s: no screenshot' % what)
            return None
        rows = read_bmp(self.last_shot)
        w = len(rows[0])
        origin = self.client_origin(rows)
        if not origin:
            self.problems.append('%s: no white header strip' % what)
            return None
        left, top, _ = origin
        right = w - left  # the client's right edge (exclusive), borders being equal
        image = read_bmp(os.path.join(IMAGES, 'header.bmp'))
        sep = next((y for y in range(top, top + 120) if rows[y][left + 5] != (255, 255, 255)), None)
        if sep is None:
            self.problems.append('%s: no separator under the strip' % what)
            return None
        return rows, left, top, right, sep, image

    def check_header(self):
        strip = self.header_strip('header-painted')
        if not strip:
            return
        rows, left, top, right, sep, image = strip
        iw = len(image[0])
        # White from the client's left edge to the image, down to the separator.
        for y in range(top, sep):
            for x in range(left, right - iw):
                if rows[y][x] != (255, 255, 255):
                    # The title and subtitle are drawn in black on the strip; only their pixels differ.
                    if rows[y][x][0] == rows[y][x][1] == rows[y][x][2]:
                        continue
                    self.problems.append('header strip not white at %d,%d: %s' % (x - left, y - top, rows[y][x]))
                    return
        if sep - top < 20:
            self.problems.append('header strip only %d pixels high' % (sep - top))
        # The image from its top row, flush with the right edge, cut at the strip's height.
        for y in range(top, sep - 1):
            for x in range(iw):
                if rows[y][right - iw + x] != image[y - top][x]:
                    self.problems.append('header image pixel %d,%d is %s, want %s' %
                                         (x, y - top, rows[y][right - iw + x], image[y - top][x]))
                    return
        # Below the separator the frame is button face, not white.
        if rows[sep + 6][left + 5] == (255, 255, 255):
            self.problems.append('white below separator 1004')

    def check_header_texts(self):
        """The page's title and subtitle are drawn: dark grey pixels in the upper and in the lower half
        of the strip, left of the header image."""
        strip = self.header_strip('header texts')
        if not strip:
            return
        rows, left, top, right, sep, image = strip
        middle = (top + sep) // 2

        def dark(y0, y1):
            return sum(1 for y in range(y0, y1) for (r, g, b) in rows[y][left:right - len(image[0])]
                       if r == g == b and r < 128)
        upper, lower = dark(top, middle), dark(middle, sep)
        if upper < 20 or lower < 20:
            self.problems.append('header strip: title or subtitle not drawn (%d dark pixels above the middle, '
                                 '%d below)' % (upper, lower))

    def check_placeholders(self):
        d = self.read_frame()
        if d is None:
            self.problems.append('placeholders: the frame cannot be read')
            return
        dialog, controls = d.shown()
        caption = d.caption or ''
        if not caption.strip() or caption.rstrip().endswith(' -') or caption.startswith(' - '):
            self.problems.append('page %s: caption %r is a placeholder' % (dialog, caption))
        for cid, c in list(d.frame.items()) + list(controls.items()):
            if not c[1]:
                continue
            text = lines_of(c[2]).strip()
            if text == str(cid):
                self.problems.append('page %s: control %d shows its own number' % (dialog, cid))
            elif c[4] == 'Button' and not text:
                self.problems.append('page %s: button %d has no text' % (dialog, cid))
        if dialog in HEADER_PAGES:
            self.check_header_texts()

    def decoded(self, text):
        """A text as the driver read it (the bytes of the system code page), decoded from the language
        file's code page: equal to the file's value when nothing was lost or garbled on the way."""
        return lines_of(text).encode('latin-1').decode(self.language[0], errors='replace')

    def want_text(self, where, have, want):
        if have != want:
            self.problems.append('%s: want %r, have %r' % (where, want, have))

    def check_texts(self):
        if not self.language:
            self.problems.append('texts: no language file (language=FILE)')
            return
        sections = self.language[1]
        d = self.read_frame()
        if d is None:
            self.problems.append('texts: the frame cannot be read')
            return
        dialog, controls = d.shown()
        caption = self.decoded(d.caption or '')
        suffix = ' - ' + sections.get('WizardButtons', {}).get(4, '')
        if not caption.endswith(suffix):
            self.problems.append('page %s: caption %r does not end in %r' % (dialog, caption, suffix))
            return
        title = caption[:-len(suffix)]
        for cid, (section, key) in BUTTON_TEXTS.items():
            c = d.frame.get(cid)
            if c and c[1] and key in sections.get(section, {}):
                self.want_text('page %s: button %d' % (dialog, cid), self.decoded(c[2]), sections[section][key])
        page = sections.get('Dialog%d' % dialog, {})
        if dialog == 1000:
            # 100 and 101 are the default welcome's heading and body, shown in the rich-edit box.
            box = controls.get(1021)
            want = '%s\n\n%s' % (page.get(100, ''), page.get(101, ''))
            heading = page.get(100, '').replace('%s', title)
            self.want_text('page 1000: the default welcome', self.decoded(box[2]).rstrip('\n') if box else None,
                           want.replace('%s', title))
            # The heading in the face of [Fonts] 328, the body in the dialog's, 6002.
            fonts = sections.get('Fonts', {})
            self.want_face('the welcome heading', 0, fonts.get(328, ''))
            self.want_face('the welcome body', len(heading) + 2, fonts.get(6002, ''))
            return
        for key, value in page.items():
            c = controls.get(key)
            if key in (0, 1) or not c or not c[1]:
                continue
            have = self.decoded(c[2])
            if dialog == 1005 and key == 125:  # the status line names the file being unpacked
                if not re.fullmatch(re.escape(value).replace('%s', '.+'), have) and have != page.get(126):
                    self.problems.append('page 1005: status line %r is not worded as %r' % (have, value))
                continue
            self.want_text('page %s: control %d' % (dialog, key), have, value.replace('%s', title))

    def want_face(self, what, pos, spec):
        """The character at POS of the welcome box is drawn in the face that the font specification
        SPEC ("SIZE,FACE") names."""
        rc, out, err = self.frame('charformat', '1021', str(pos))
        fields = out.strip().split('\t') if rc == 0 else []
        have = self.decoded(fields[5]) if len(fields) > 5 else err.strip()
        want = spec.split(',', 1)[-1].strip()
        if have != want:
            self.problems.append('%s: face %r, want %r' % (what, have, want))

    def compare_window_texts(self, title, dump):
        """A prompt's texts (dump lines) against the language file's section of its dialog."""
        if not self.language:
            self.problems.append('window %r: texts: no language file (language=FILE)' % title)
            return
        section = self.language[1].get('Dialog1004', {})
        for line in dump.split('\n'):
            f = line.split('\t')
            if len(f) < 6:
                continue
            if f[0] == 'caption':
                self.want_text('window %r: caption' % title, self.decoded(f[5]), section.get(0))
            elif f[0].isdigit() and int(f[0]) in section and int(f[0]) != 0 and f[3] == '1':
                self.want_text('window %r: control %s' % (title, f[0]), self.decoded(f[5]), section[int(f[0])])

    def check_side(self):
        if not self.last_shot:
            self.problems.append('side-image: no screenshot')
            return
        rows = read_bmp(self.last_shot)
        image = read_bmp(os.path.join(IMAGES, 'side.bmp'))
        iw = len(image[0])
        # The white band right of the image starts at the client's top.
        h, w = len(rows), len(rows[0])
        top = self.client_top(rows)
        right = next((i for i in range(w - 3, w - 30, -1) if top and rows[top + 2][i] == (255, 255, 255)), None)
        if top is None or right is None:
            self.problems.append('side-image: no white band beside the image')
            return
        left = w - 1 - right
        # The image is taller than the page: it shows down to separator 1005 under the page.
        x = w // 2
        face = rows[h - 8][x]
        bottom = next((y for y in range(h - 30, top, -1)
                       if rows[y][x] != face and rows[y][x] != (255, 255, 255)), None)
        if bottom is None or bottom - top < 100:
            self.problems.append('side-image: no separator under the page')
            return
        visible = min(len(image), bottom - top)
        for y in range(visible):
            if rows[top + y][left:left + iw] != image[y]:
                bad = next(x for x in range(iw) if rows[top + y][left + x] != image[y][x])
                self.problems.append('side image pixel %d,%d is %s, want %s' %
                                     (bad, y, rows[top + y][left + bad], image[y][bad]))
                return

    def check_brand(self, shown):
        if not self.last_shot:
            self.problems.append('brand: no screenshot')
            return
        rows = read_bmp(self.last_shot)
        h, w = len(rows), len(rows[0])
        x = w // 2
        face = rows[h - 8][x]
        # Separator 1005: the lowest row above the buttons whose middle pixel differs from the face
        # colour and from white.
        sep = next((y for y in range(h - 30, h // 2, -1)
                    if rows[y][x] != face and rows[y][x] != (255, 255, 255)), None)
        if sep is None:
            self.problems.append('brand: no separator above the buttons')
            return
        shadow = rows[sep][x]
        count = sum(1 for y in range(sep - 12, sep + 10) if y not in (sep, sep + 1)
                    for xx in range(4, 70) if rows[y][xx] == shadow)
        if shown and count < 15:
            self.problems.append('brand text not drawn (%d shadow pixels)' % count)
        if not shown and count:
            self.problems.append('brand text drawn on a side-image page (%d shadow pixels)' % count)


def main():
    args = dict(a.split('=', 1) for a in sys.argv[1:])
    case = Case(args)
    steps = [s.strip() for s in args.get('steps', '').split(' ;; ') if s.strip()]
    case.start(args.get('arguments', ''))
    time.sleep(0.5)
    for s in steps:
        case.step(s)
        if case.problems:
            break
    code = case.exit_code(5 if case.problems else 300)
    print('exit\t%s' % code)
    for p in case.problems:
        print('problem\t%s' % p)
    sys.exit(1 if case.problems else 0)


if __name__ == '__main__':
    main()
