#!/usr/bin/env python3
"""Shows that check_language_files.py fails on each kind of fault it guards against.

Each case copies the stub's resource scripts and the shipped language files into a scratch folder,
changes one thing (a key dropped, a file saved in the wrong code page, a "%s" lost, a string or a
template added to the resources later...) and expects the checker to name exactly that fault; the
unchanged copies must pass.

Usage: check_language_files_test.py RESOURCE_FOLDER LANGUAGE_FOLDER
"""
import os
import pathlib
import re
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_language_files  # noqa: E402

RESOURCES = LANGUAGES = None
FILES = ("en.ini", "de.ini", "ja.ini")
CODE_PAGES = {"en.ini": "cp1252", "de.ini": "cp1252", "ja.ini": "cp932"}


class Tree:
    """A scratch copy of the resources and language files, edited as text in each file's code page."""

    def __init__(self, root):
        self.resources = os.path.join(root, "resources")
        self.languages = os.path.join(root, "languages")
        shutil.copytree(RESOURCES, self.resources)
        shutil.copytree(LANGUAGES, self.languages)

    def lang_path(self, name):
        return os.path.join(self.languages, name)

    def read(self, name):
        return pathlib.Path(self.lang_path(name)).read_bytes().decode(CODE_PAGES[name])

    def write(self, name, text, code_page=None):
        pathlib.Path(self.lang_path(name)).write_bytes(text.encode(code_page or CODE_PAGES[name]))

    def edit(self, name, old, new):
        text = self.read(name)
        assert old in text, f"{old!r} not in {name}"
        self.write(name, text.replace(old, new, 1))

    def set_key(self, name, section, key, value):
        """Adds or replaces a key; value None drops it."""
        text = self.read(name)
        head = f"[{section}]\r\n"
        if head not in text:
            text += f"\r\n{head}"
        start = text.index(head) + len(head)
        end = text.find("\r\n[", start)
        end = len(text) if end < 0 else end + 2
        lines = [ln for ln in text[start:end].split("\r\n") if not ln.startswith(f"{key}=")]
        body = "\r\n".join(ln for ln in lines if ln)
        if value is not None:
            body += f"\r\n{key}={value}"
        self.write(name, text[:start] + body.lstrip("\r\n") + "\r\n\r\n" + text[end:].lstrip("\r\n"))

    def add_resources(self, script):
        with open(os.path.join(self.resources, "zvsfx.rc"), "a", encoding="utf-8") as f:
            f.write("\n" + script + "\n")

    def check(self):
        paths = [self.lang_path(n) for n in FILES]
        return check_language_files.check(os.path.join(self.resources, "zvsfx.rc"), paths)


def drop_key(name, section, key):
    return lambda t: t.set_key(name, section, key, None)


def set_key(name, section, key, value):
    return lambda t: t.set_key(name, section, key, value)


def edit(name, old, new):
    return lambda t: t.edit(name, old, new)


def as_utf8(name):
    return lambda t: t.write(name, t.read(name), "utf-8")


def with_bom(name):
    def change(t):
        data = pathlib.Path(t.lang_path(name)).read_bytes()
        pathlib.Path(t.lang_path(name)).write_bytes(b"\xef\xbb\xbf" + data)
    return change


def add_resources(script):
    return lambda t: t.add_resources(script)


def steps(*changes):
    def change(t):
        for c in changes:
            c(t)
    return change


# A page that arrives later, with a side image (no header subtitle) and one text.
SIDE_PAGE = """
1010 DIALOGEX 0, 0, 317, 193
STYLE WS_POPUP | DS_MODALFRAME | DS_SETFONT | DS_FIXEDSYS
FONT 8, "MS Shell Dlg"
BEGIN
    CONTROL 118, 133, "Static", SS_BITMAP, 0, 0, 95, 179
    LTEXT "100", 100, 115, 8, 195, 24
END
"""

CASES = [
    # name, change, expected problems (each a regular expression matched against one line)
    ("the shipped files pass", None, []),
    ("a message key dropped", drop_key("de.ini", "Strings", 14),
     [r"^de\.ini: \[Strings\] 14 is missing or empty$", r"^de\.ini: \[Strings\] 14 of en\.ini is missing$"]),
    ("a page key left empty", set_key("ja.ini", "Dialog1000", 101, ""),
     [r"^ja\.ini: \[Dialog1000\] 101 is missing or empty$"]),
    ("a code-read key dropped everywhere",
     steps(*(drop_key(n, "Dialog1005", 126) for n in FILES)),
     [rf"^{n}: \[Dialog1005\] 126 is missing or empty$" for n in ("en\\.ini", "de\\.ini", "ja\\.ini")]),
    ("a string added to the built-in table later", add_resources('STRINGTABLE\nBEGIN\n    53, "New text"\nEND'),
     [rf"^{n}: \[Strings\] 53 is missing or empty$" for n in ("en\\.ini", "de\\.ini", "ja\\.ini")]),
    ("a page with a text control added later",
     add_resources('1008 DIALOGEX 0, 0, 317, 143\nSTYLE WS_POPUP | DS_SETFONT\nFONT 8, "MS Shell Dlg"\n'
                   'BEGIN\n    LTEXT "105", 105, 21, 1, 275, 24\n    EDITTEXT 1030, 21, 42, 190, 14\n'
                   '    CONTROL "Progress1", 1031, "msctls_progress32", 0, 21, 65, 275, 13\nEND'),
     [rf"^{n}: \[Dialog1008\] {k} is missing or empty$" for n in ("en\\.ini", "de\\.ini", "ja\\.ini")
      for k in (0, 1, 105)]),
    ("a window of its own: its caption is key 0, English word for word, and no subtitle",
     steps(add_resources('1011 DIALOGEX 0, 0, 200, 60\nSTYLE WS_POPUP | WS_CAPTION\nCAPTION "Question"\n'
                         'BEGIN\n    DEFPUSHBUTTON "&Go", 1, 7, 40, 42, 14\nEND'),
           set_key("en.ini", "Dialog1011", 0, "Asking"), set_key("en.ini", "Dialog1011", 1, "&Go"),
           set_key("de.ini", "Dialog1011", 0, "Frage"), set_key("de.ini", "Dialog1011", 1, "&Los"),
           set_key("ja.ini", "Dialog1011", 0, "質問"), set_key("ja.ini", "Dialog1011", 1, "開始(&G)")),
     [r"^en\.ini: \[Dialog1011\] 0 is 'Asking', not the built-in 'Question'$"]),
    ("a side-image page needs no subtitle",
     steps(add_resources(SIDE_PAGE),
           set_key("en.ini", "Dialog1010", 0, "Done"), set_key("en.ini", "Dialog1010", 100, "%s is done"),
           set_key("de.ini", "Dialog1010", 0, "Fertig"), set_key("de.ini", "Dialog1010", 100, "%s ist fertig"),
           set_key("ja.ini", "Dialog1010", 0, "完了"), set_key("ja.ini", "Dialog1010", 100, "%s は完了")),
     []),
    ("a text control added to the frame",
     add_resources('IDD_OTHER_SHEET DIALOGEX 0, 0, 331, 222\nSTYLE WS_POPUP | WS_CAPTION\nBEGIN\n'
                   '    PUSHBUTTON "< &Back", 12323, 166, 201, 50, 14\n'
                   '    PUSHBUTTON "&Skip", 12326, 100, 201, 50, 14\n'
                   '    CONTROL "Brand", 1006, "Button", BS_OWNERDRAW, 4, 197, 50, 14\nEND'),
     [r"^frame template IDD_OTHER_SHEET: control 12326 shows '&Skip' but no language-file key words it$"]),
    ("the English message differs from the built-in text", edit("en.ini", "2=This self", "2=The self"),
     [r"^en\.ini: \[Strings\] 2 is 'The self.*', not the built-in 'This self.*'$"]),
    ("the English caption of a failed command is the built-in caption, not text 49",
     set_key("en.ini", "Strings", 49, "Error Executing the Specified Program"),
     [r"^en\.ini: \[Strings\] 49 is 'Error Executing the Specified Program', not the built-in 'Unable to Execute!'$"]),
    ("a German file saved as UTF-8", as_utf8("de.ini"),
     [r"^de\.ini: its non-ASCII bytes read as UTF-8, not as code page 1252$"]),
    ("a Japanese file saved as UTF-8", as_utf8("ja.ini"), [r"^ja\.ini: not valid code page 932: "]),
    ("a byte-order mark", with_bom("en.ini"), [r"^en\.ini: starts with a UTF-8 byte-order mark"]),
    ("a byte that code page 1252 does not have", lambda t: pathlib.Path(t.lang_path("de.ini")).write_bytes(pathlib.Path(t.lang_path("de.ini")).read_bytes() + b"; \x81\r\n"),
     [r"^de\.ini: not valid code page 1252: "]),
    ("no code page named", edit("en.ini", "(code page 1252)", ""),
     [r"^en\.ini: the first line does not name the file's code page$", r"^en\.ini is not among"]),
    ("a message loses its %s", edit("de.ini", "Auf Laufwerk %s ist", "Auf dem Laufwerk ist"),
     [r"^de\.ini: \[Strings\] 314 has the directives \[\], not \['%s'\]$"]),
    ("the free-space line swaps its directives", edit("ja.ini", "%.2f %s の", "%s %.2f の"),
     [r"^ja\.ini: \[Strings\] 324 has the directives \['%s', '%.2f'\], not \['%.2f', '%s'\]$"]),
    ("the progress line's format keeps the one %s of text 50", set_key("en.ini", "Dialog1005", 125, "Unpacking..."),
     [r"^en\.ini: \[Dialog1005\] 125 has the directives \[\], not \['%s'\]$"]),
    ("a title format with two arguments", set_key("de.ini", "Dialog1006", 100, "%s wurde %s entpackt"),
     [r"^de\.ini: \[Dialog1006\] 100 has the directives \['%s', '%s'\], not \['%s'\]$"]),
    ("a stray directive in a translated page text", set_key("de.ini", "Dialog1002", 102, "Ziel%d&ordner:"),
     [r"^de\.ini: \[Dialog1002\] 102 has the directives \['%d'\], not \[\]$"]),
    ("a caption longer than the stub reads", set_key("ja.ini", "Strings", 1, "エ" * 25),
     [r"^ja\.ini: \[Strings\] 1 takes 50 bytes, more than 49$"]),
    ("a font without a size", set_key("ja.ini", "Fonts", 6002, "MS UI Gothic"),
     [r"^ja\.ini: \[Fonts\] 6002 is not a size and a face"]),
    ("a key with a leading zero", edit("en.ini", "\r\n14=", "\r\n014="),
     [r"^en\.ini:\d+: not a line of the form number=text", r"^en\.ini: \[Strings\] 14 is missing or empty$",
      r"^(de|ja)\.ini: \[Strings\] 14 is not in en\.ini$", r"^(de|ja)\.ini: \[Strings\] 14 is not in en\.ini$"]),
    ("a key twice", edit("de.ini", "\r\n4=Setup", "\r\n4=Setup\r\n4=Installation"),
     [r"^de\.ini:\d+: \[WizardButtons\] 4 appears twice$"]),
    ("a section twice", lambda t: t.write("en.ini", t.read("en.ini") + "\r\n[Fonts]\r\n"),
     [r"^en\.ini:\d+: section \[Fonts\] appears twice$"]),
    ("a value quoted whole", set_key("de.ini", "Dialog1003", 106, '"&Kennwort:"'),
     [r"^de\.ini:\d+: \[Dialog1003\] 106 is quoted whole"]),
    ("a key only one translation has", set_key("de.ini", "Strings", 999, "Extra"),
     [r"^de\.ini: \[Strings\] 999 is not in en\.ini$"]),
    ("a page text left in English", set_key("de.ini", "Dialog1001", 0, "License Agreement"),
     [r"^de\.ini: \[Dialog1001\] 0 is the English text$"]),
    ("a Japanese page text in Latin letters", set_key("ja.ini", "Dialog1001", 0, "Shiyou kyodaku"),
     [r"^ja\.ini: \[Dialog1001\] 0 has no Japanese character"]),
]


class LanguageFileCheck(unittest.TestCase):
    def test_cases(self):
        for name, change, expected in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                tree = Tree(root)
                if change:
                    change(tree)
                problems = tree.check()
                unmatched = list(problems)
                for pattern in expected:
                    hit = next((p for p in unmatched if re.search(pattern, p)), None)
                    self.assertIsNotNone(hit, f"no problem matches {pattern!r}; got {problems}")
                    unmatched.remove(hit)
                self.assertEqual(unmatched, [], "unexpected problems")


if __name__ == "__main__":
    RESOURCES, LANGUAGES = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1])
