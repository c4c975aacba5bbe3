#!/usr/bin/env python3
"""Static analysis of src/ and tools/: clang-tidy (.clang-tidy) and cppcheck (.cppcheck-suppressions).

    lint.py --host BUILD/host [--win32 BUILD/win32] [--jobs N] [--only tidy|cppcheck]

Every unit of src/ and tools/ in the host build's compile database is checked as the host compiles
it. The units only the Windows build compiles (the stub's startup, wizard, extract and base) are
checked from the Windows build's database: clang reads them for the i686-w64-mingw32 target with the
cross compiler's own C++ and Windows headers, and the flags only gcc knows are dropped.

clang-tidy runs one unit per job. A unit that passed is not checked again while its preprocessed
text, its command and the configuration stay the same (the stamps live in BUILD/host/lint).
Exit status: 0 when both tools are clean, 1 on any finding, 2 on a usage or set-up fault.
"""
import argparse
import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CHECKED_FOLDERS = ("src", "tools")
# The Windows build's flags that clang does not take; they change code generation only.
GCC_ONLY_FLAGS = {"-fno-tree-loop-distribute-patterns", "-malign-data=abi", "-mpreferred-stack-boundary=2",
                  "-fno-inline-functions-called-once", "-fno-partial-inlining", "-fno-tree-ch", "-fipa-pta",
                  "-fno-thread-jumps", "-fno-tree-loop-im", "-fno-move-loop-invariants", "-fno-shrink-wrap",
                  "-mno-accumulate-outgoing-args"}
SOURCE_SUFFIXES = (".c", ".cc", ".cpp")


def fail_setup(message):
    print(f"lint: {message}", file=sys.stderr)
    sys.exit(2)


def checked(path):
    relative = os.path.relpath(path, ROOT)
    return relative.split(os.sep)[0] in CHECKED_FOLDERS and relative.endswith(SOURCE_SUFFIXES)


def command_arguments(entry):
    if "arguments" in entry:
        return list(entry["arguments"])
    return shlex.split(entry["command"])


def load_units(build):
    path = os.path.join(build, "compile_commands.json")
    if not os.path.exists(path):
        fail_setup(f"{path} is missing: configure the build first (make host)")
    with open(path) as f:
        entries = json.load(f)
    units = {}
    for entry in entries:
        file = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
        if checked(file):
            units[file] = dict(entry, file=file, arguments=command_arguments(entry))
    return units


def cross_include_folders(compiler):
    """The C++ library and Windows header folders the cross compiler searches, in its order."""
    listing = subprocess.run([compiler, "-std=c++20", "-E", "-x", "c++", "-v", os.devnull],
                             capture_output=True, text=True, check=True).stderr
    folders = re.search(r"#include <\.\.\.> search starts here:\n(.*?)End of search list",
                        listing, re.S)
    if not folders:
        fail_setup(f"{compiler} does not list its include folders")
    folders = [os.path.normpath(line.strip()) for line in folders.group(1).splitlines()]
    # gcc's own intrinsic headers are replaced by clang's: clang cannot read gcc's builtins.
    return [f for f in folders if "/c++" in f or not f.startswith("/usr/lib/gcc")]


def clang_commands_for_cross_units(units, lint_folder):
    """Rewrites the cross compiler's commands for clang and writes them as a database of their own."""
    rewritten = []
    includes_of = {}
    for unit in units.values():
        arguments = unit["arguments"]
        compiler = arguments[0]
        triple = os.path.basename(compiler).rsplit("-", 1)[0]
        if compiler not in includes_of:
            includes_of[compiler] = cross_include_folders(compiler)
        clang = ["clang++", f"--target={triple}", "-nostdlibinc", "-nostdinc++"]
        for folder in includes_of[compiler]:
            clang += ["-isystem", folder]
        rest = [a for a in arguments[1:] if a not in GCC_ONLY_FLAGS]
        rewritten.append({"directory": unit["directory"], "file": unit["file"], "arguments": clang + rest})
    os.makedirs(lint_folder, exist_ok=True)
    with open(os.path.join(lint_folder, "compile_commands.json"), "w") as f:
        json.dump(rewritten, f, indent=1)
    return {entry["file"]: entry for entry in rewritten}


def preprocessed_digest(unit, config_digest):
    """A digest of what clang-tidy would see: the configuration, the command and the unit's text."""
    arguments = unit["arguments"]
    # Preprocess with the unit's own command, its output replaced by standard output.
    command, skip = [], False
    for a in arguments:
        if skip:
            skip = False
            continue
        if a == "-o":
            skip = True
            continue
        if a == "-c":
            continue
        command.append(a)
    done = subprocess.run(command + ["-E", "-P", "-w"], cwd=unit["directory"], capture_output=True)
    if done.returncode != 0:
        return None
    digest = hashlib.sha256(config_digest)
    digest.update(" ".join(arguments).encode())
    digest.update(done.stdout)
    return digest.hexdigest()


def run_clang_tidy(units_by_database, jobs, stamp_folder):
    version = subprocess.run(["clang-tidy", "--version"], capture_output=True).stdout
    os.makedirs(stamp_folder, exist_ok=True)

    def check(database, unit):
        name = os.path.relpath(unit["file"], ROOT)
        # The configuration as this unit's clang-tidy reads it.
        with open(os.path.join(ROOT, ".clang-tidy"), "rb") as f:
            config_digest = f.read() + version
        stamp = os.path.join(stamp_folder, hashlib.sha256(
            (database + unit["file"]).encode()).hexdigest()[:24])
        digest = preprocessed_digest(unit, config_digest)
        if digest and os.path.exists(stamp):
            with open(stamp) as f:
                if f.read() == digest:
                    return name, True, "", True
        done = subprocess.run(["clang-tidy", "--quiet", "-p", database, unit["file"]], cwd=ROOT,
                              capture_output=True, text=True)
        clean = done.returncode == 0
        if clean and digest:
            with open(stamp, "w") as f:
                f.write(digest)
        elif os.path.exists(stamp):
            os.remove(stamp)
        report = "\n".join(line for line in (done.stdout + done.stderr).splitlines()
                           if not re.match(r"^\d+ warnings?( and \d+ errors?)? generated\.$", line))
        return name, clean, report, False

    failures, reused = 0, 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        work = [pool.submit(check, database, units[file])
                for database, units in units_by_database for file in sorted(units)]
        for future in concurrent.futures.as_completed(work):
            name, clean, report, was_reused = future.result()
            reused += was_reused
            if not clean:
                failures += 1
                print(f"clang-tidy: {name}:\n{report}\n", flush=True)
    total = len(work)
    print(f"clang-tidy: {total - failures} of {total} units clean ({reused} unchanged since they passed)")
    return failures == 0


def run_cppcheck(database_path, units, jobs, build_folder, platform_arguments):
    os.makedirs(build_folder, exist_ok=True)
    selected = os.path.join(build_folder, "compile_commands.json")
    with open(selected, "w") as f:
        # cppcheck reads quoted definitions (-DNAME=\"text\") right only from a command line.
        json.dump([{"directory": u["directory"], "file": u["file"], "command": u.get("command") or shlex.join(u["arguments"])}
                   for u in units.values()], f, indent=1)
    command = ["cppcheck", f"--project={selected}", f"--cppcheck-build-dir={build_folder}",
               "--enable=warning,style,performance,portability", "--inline-suppr",
               f"--suppressions-list={os.path.join(ROOT, '.cppcheck-suppressions')}",
               "--error-exitcode=1", "--quiet", f"-j{jobs}",
               "--template={file}:{line}:{column}: {severity}: {message} [{id}]"] + platform_arguments
    done = subprocess.run(command, cwd=ROOT, capture_output=True, text=True)
    output = (done.stdout + done.stderr).strip()
    if output:
        print(f"cppcheck ({database_path}):\n{output}\n", flush=True)
    print(f"cppcheck: {len(units)} units of {database_path} " + ("clean" if done.returncode == 0 else "FAIL"))
    return done.returncode == 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--host", required=True, help="the host build folder")
    parser.add_argument("--win32", help="the Windows build folder (its units that the host does not build)")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--only", choices=("tidy", "cppcheck"))
    options = parser.parse_args()
    for tool in ("clang-tidy", "cppcheck", "clang++"):
        if not shutil.which(tool):
            fail_setup(f"{tool} is not installed (scripts/install-deps.sh installs it)")

    host = os.path.abspath(options.host)
    lint_folder = os.path.join(host, "lint")
    host_units = load_units(host)
    cross_units, cross_clang_units = {}, {}
    cross_database = os.path.join(lint_folder, "win32")
    if options.win32:
        cross_units = {f: u for f, u in load_units(os.path.abspath(options.win32)).items() if f not in host_units}
        cross_clang_units = clang_commands_for_cross_units(cross_units, cross_database)

    started = time.monotonic()
    clean = True
    if options.only in (None, "tidy"):
        clean &= run_clang_tidy([(cross_database, cross_clang_units), (host, host_units)], options.jobs,
                                os.path.join(lint_folder, "tidy-passed"))
    if options.only in (None, "cppcheck"):
        clean &= run_cppcheck(host, host_units, options.jobs, os.path.join(lint_folder, "cppcheck-host"),
                              ["--platform=unix64", "--library=posix"])
        if cross_units:
            clean &= run_cppcheck(options.win32, cross_units, options.jobs,
                                  os.path.join(lint_folder, "cppcheck-win32"),
                                  ["--platform=win32A", "--library=windows"])
    print(f"lint: {'clean' if clean else 'findings above'} ({time.monotonic() - started:.0f} s)")
    return 0 if clean else 1


if __name__ == "__main__":
    sys.exit(main())
