#!/usr/bin/env python3
"""Checks the shipped language files against the stub's own resources.

Guards: with a language file loaded, the stub takes every message, page text, button text and font
from the file and a missing key shows an empty text, so every built-in string and every control of a
template that shows text must have its key in every shipped file. The resources are read from the
.rc files (and the .rc files and headers they include), so a string or a template added later is
checked without a change here. Each file must also decode cleanly in the code page its first line
names, keep the format directives of the text it replaces ("%s" and the like, in the same order),
keep within the lengths the stub reads, and word the same keys as the other files.

Usage: check_language_files.py RESOURCE_RC LANGUAGE_FILE...
Prints one line per problem and exits 1 when there is any.
"""
import collections
import os
import pathlib
import re
import sys

# Ids that the resource scripts take from the system's headers.
SYSTEM_IDS = {"IDOK": 1, "IDCANCEL": 2, "IDABORT": 3, "IDRETRY": 4, "IDIGNORE": 5, "IDYES": 6, "IDNO": 7,
              "IDC_STATIC": -1}

# Built-in strings that the language file words under another section or key; None: never read from
# a language file (shown only when no language file could be loaded). Every other built-in string
# is the message of the same number, [Strings] N.
BUILTIN_KEYS = {
    328: ("Fonts", 328),  # font of the welcome heading and the finish title
    6001: ("Fonts", 6001),  # font of the wizard header's title
    6002: ("Fonts", 6002),  # font of every dialog
    329: ("FinishButton", 1),  # the Finish button's text
    6003: ("Strings", 49),  # caption of the box for a command that cannot be started
    6004: None,  # the language file itself could not be unpacked
}
# Built-in strings whose key stands in for a text the stub shows with a language file (the progress
# line's format) but that are also shown on their own as message 50: the key must keep their
# directives too.
BUILTIN_ALSO_KEYS = {50: [("Dialog1005", 125)]}

# The wizard frame's controls that show text, and the key that words each; None: never shown.
FRAME_KEYS = {
    12323: ("WizardButtons", 1),  # Back
    12324: ("WizardButtons", 2),  # Next
    2: ("WizardButtons", 3),  # Cancel
    12325: ("FinishButton", 1),  # Finish
    9: None,  # Help stays hidden
}

# Controls whose template text the program replaces itself.
FILLED_BY_PROGRAM = {(1004, 1016)}  # the overwrite question's path line

# Keys the program reads that no template names, and formats whose only argument is the package
# title (at most one directive, and that one "%s").
CODE_KEYS = [("WizardButtons", 4), ("Dialog1000", 100), ("Dialog1000", 101), ("Dialog1005", 126)]
TITLE_FORMATS = {("Dialog1000", 100), ("Dialog1000", 101), ("Dialog1005", 124), ("Dialog1006", 100),
                 ("Dialog1006", 101)}

# The largest number of bytes the stub takes from a value (one less than its buffer).
CAPTION_KEYS = {1, 4}


def value_limit(section, key):
    if section == "Strings":
        return 49 if key in CAPTION_KEYS else 99 if key == 49 else 511
    if section == "Fonts":
        return 259 if key == 328 else 49
    if section.startswith("Dialog") and key > 1 and (section, key) not in TITLE_FORMATS:
        return 519
    return 259


DIRECTIVE = re.compile(r"%[-+ #0]*(?:\d+|\*)?(?:\.(?:\d+|\*))?[hlL]?[a-zA-Z%]")


def directives(text):
    return [d for d in DIRECTIVE.findall(text) if d != "%%"]


# ---- Resource scripts ------------------------------------------------------------------------------

# A numeric #define: NAME and its value.
DEFINE = re.compile(r"#\s*define\s+(\w+)\s+\(?(-?(?:0[xX][0-9A-Fa-f]+|\d+))\)?\s*$")
TOKEN = re.compile(r'"(?:[^"]|"")*"|[A-Za-z_][A-Za-z_0-9]*|0[xX][0-9A-Fa-f]+L?|\d+L?|\S')
CONTROL_WORDS = {"LTEXT", "RTEXT", "CTEXT", "PUSHBUTTON", "DEFPUSHBUTTON", "PUSHBOX", "CHECKBOX",
                 "AUTOCHECKBOX", "RADIOBUTTON", "AUTORADIOBUTTON", "STATE3", "AUTO3STATE", "GROUPBOX",
                 "EDITTEXT", "LISTBOX", "COMBOBOX", "SCROLLBAR", "ICON", "CONTROL"}
TEXT_WORDS = CONTROL_WORDS - {"EDITTEXT", "LISTBOX", "COMBOBOX", "SCROLLBAR", "ICON", "CONTROL"}
# Static styles that draw a picture or a frame instead of text, and owner-drawn buttons.
NO_TEXT_STYLES = {"SS_BITMAP", "SS_ICON", "SS_ENHMETAFILE", "SS_ETCHEDHORZ", "SS_ETCHEDVERT",
                  "SS_ETCHEDFRAME", "SS_BLACKRECT", "SS_GRAYRECT", "SS_WHITERECT", "SS_BLACKFRAME",
                  "SS_GRAYFRAME", "SS_WHITEFRAME", "SS_OWNERDRAW", "BS_OWNERDRAW"}


class Resources:
    def __init__(self):
        self.defines = dict(SYSTEM_IDS)
        self.strings = {}  # number -> text
        self.dialogs = []  # Dialog records


# One control of a template: id, template text (None when it is no text), whether it shows text,
# whether it is a picture, its kind ("static", "button", "choice" for a radio button or check box,
# "other" for a control that shows no text of its own) and
# its size in dialog units.
Control = collections.namedtuple("Control", "id text shows picture kind width height")


class Dialog:
    def __init__(self, name, number):
        self.name, self.number = name, number
        self.style = []
        self.caption = None
        self.controls = []  # Control records

    def has_picture(self):
        return any(c.picture for c in self.controls)


def rc_string(token):
    body = token[1:-1].replace('""', '"')
    return re.sub(r"\\(.)", lambda m: {"n": "\n", "t": "\t"}.get(m.group(1), m.group(1)), body)


def strip_comments(text):
    return re.sub(r'//[^\n]*|/\*.*?\*/|("(?:[^"]|"")*")', lambda m: m.group(1) or " ", text, flags=re.S)


def read_script(path, res, problems):
    text = strip_comments(pathlib.Path(path).read_text(encoding="utf-8"))
    body = []
    for line in text.splitlines():
        stripped = line.strip()
        include = re.match(r'#\s*include\s+"([^"]+)"', stripped)
        define = DEFINE.match(stripped)
        if include:
            inner = os.path.join(os.path.dirname(path), include.group(1))
            if inner.endswith((".h", ".hpp")):
                read_header(inner, res)
            else:
                read_script(inner, res, problems)
        elif define:
            res.defines[define.group(1)] = int(define.group(2), 0)
        elif not stripped.startswith("#"):
            body.append(line)
    parse_body(TOKEN.findall("\n".join(body)), res, path, problems)


def read_header(path, res):
    for line in strip_comments(pathlib.Path(path).read_text(encoding="utf-8")).splitlines():
        m = DEFINE.match(line.strip())
        if m:
            res.defines[m.group(1)] = int(m.group(2), 0)


def resolve(res, token):
    if re.fullmatch(r"0[xX][0-9A-Fa-f]+L?|\d+L?", token):
        return int(token.rstrip("L"), 0)
    return res.defines.get(token)


def block(tokens, i):
    """Index just past the BEGIN ... END block that starts at tokens[i]."""
    depth = 0
    while i < len(tokens):
        if tokens[i] in ("BEGIN", "{"):
            depth += 1
        elif tokens[i] in ("END", "}"):
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    return i


def parse_body(tokens, res, path, problems):
    i = 0
    while i < len(tokens):
        if tokens[i] == "STRINGTABLE":
            while tokens[i] not in ("BEGIN", "{"):
                i += 1
            end = block(tokens, i) - 1
            i += 1
            while i < end:
                number = resolve(res, tokens[i])
                j = i + 1 + (tokens[i + 1] == ",")
                if number is None or not tokens[j].startswith('"'):
                    problems.append(f"{path}: cannot read the string table entry {tokens[i]}")
                else:
                    res.strings[number] = rc_string(tokens[j])
                i = j + 1
            i = end + 1
        elif i + 1 < len(tokens) and tokens[i + 1] in ("DIALOG", "DIALOGEX"):
            i = parse_dialog(tokens, i, res)
        elif tokens[i] in ("BEGIN", "{"):
            i = block(tokens, i)
        else:
            i += 1


def parse_dialog(tokens, i, res):
    dialog = Dialog(tokens[i], resolve(res, tokens[i]))
    i += 2
    while tokens[i] not in ("BEGIN", "{"):
        if tokens[i] == "STYLE":
            i += 1
            while i < len(tokens) and tokens[i] not in ("BEGIN", "{", "EXSTYLE", "CAPTION", "FONT", "MENU",
                                                          "CLASS", "LANGUAGE", "STYLE"):
                dialog.style.append(tokens[i])
                i += 1
            continue
        if tokens[i] == "CAPTION":
            dialog.caption = rc_string(tokens[i + 1])
        i += 1
    end = block(tokens, i) - 1
    i += 1
    while i < end:
        start = i
        i += 1
        while i < end and tokens[i] not in CONTROL_WORDS:
            i += 1
        dialog.controls.append(read_control(tokens[start:i], res))
    res.dialogs.append(dialog)
    return end + 1


# The system's predefined window classes by the ordinals a template may name them with.
CLASS_ORDINALS = {0x80: "button", 0x81: "edit", 0x82: "static", 0x83: "listbox", 0x84: "scrollbar",
                  0x85: "combobox"}


def class_name(res, token):
    """A CONTROL statement's window class in lower case: a quoted name, or an ordinal (a number or a
    define) of a predefined class."""
    if token.startswith('"'):
        return token.strip('"').lower()
    return CLASS_ORDINALS.get(resolve(res, token), token.lower())


def read_control(statement, res):
    """The Control of one control statement: its keyword, then its arguments separated by commas."""
    word, args = statement[0], [[]]
    for token in statement[1:]:
        if token == ",":
            args.append([])
        else:
            args[-1].append(token)
    has_text = bool(args[0]) and args[0][0].startswith('"')
    text = rc_string(args[0][0]) if has_text else None
    if word == "CONTROL":
        window_class = class_name(res, args[2][0])
        styles = set(args[3])
        shows = has_text and window_class in ("static", "button") and not styles & NO_TEXT_STYLES
        picture = window_class == "static" and "SS_BITMAP" in styles
        choice = window_class == "button" and any("RADIO" in t or "CHECK" in t or "3STATE" in t for t in styles)
        kind = {"static": "static", "button": "choice" if choice else "button"}.get(window_class, "other")
        size = args[6:8]
    else:
        picture = False
        shows = word in TEXT_WORDS
        kind = ("button" if word in ("PUSHBUTTON", "DEFPUSHBUTTON", "PUSHBOX") else
                "static" if word in ("LTEXT", "RTEXT", "CTEXT", "GROUPBOX") else
                "other" if word not in TEXT_WORDS else "choice")
        first = 1 if has_text else 0
        size = args[first + 3:first + 5]
    control_id = resolve(res, args[1][0] if has_text or word == "CONTROL" else args[0][0])
    width, height = (resolve(res, a[0]) if a else None for a in (size + [[], []])[:2])
    return Control(control_id, text, shows, picture, kind, width, height)


def read_resources(rc_path, problems):
    res = Resources()
    read_script(rc_path, res, problems)
    if not res.strings:
        problems.append(f"{rc_path}: no string table found")
    return res


# ---- Language files --------------------------------------------------------------------------------

class LanguageFile:
    def __init__(self, path):
        self.path, self.name = path, os.path.basename(path)
        self.code_page = None
        self.sections = {}  # name -> {key: value}


def read_language_file(path, problems):
    lang = LanguageFile(path)
    data = pathlib.Path(path).read_bytes()
    name = lang.name
    if data.startswith(b"\xef\xbb\xbf"):
        problems.append(f"{name}: starts with a UTF-8 byte-order mark (the first section's name breaks)")
        data = data[3:]
    first = data.split(b"\n", 1)[0]
    m = re.search(rb"code page (\d+)", first)
    if not m:
        problems.append(f"{name}: the first line does not name the file's code page")
        return None
    lang.code_page = int(m.group(1))
    try:
        text = data.decode(f"cp{lang.code_page}")
    except (UnicodeDecodeError, LookupError) as e:
        problems.append(f"{name}: not valid code page {lang.code_page}: {e}")
        return None
    if any(b >= 0x80 for b in data):
        try:
            data.decode("utf-8")
            problems.append(f"{name}: its non-ASCII bytes read as UTF-8, not as code page {lang.code_page}")
        except UnicodeDecodeError:
            pass
    section = None
    for number, line in enumerate(text.splitlines(), 1):
        stripped = line.strip()
        if not stripped or stripped.startswith(";"):
            continue
        header = re.fullmatch(r"\[([^\]]+)\]", stripped)
        if header:
            section = header.group(1)
            if section in lang.sections:
                problems.append(f"{name}:{number}: section [{section}] appears twice")
            lang.sections.setdefault(section, {})
            continue
        entry = re.fullmatch(r"(0|[1-9][0-9]*)=(.*)", line.rstrip("\r"))
        if section is None or not entry:
            problems.append(f"{name}:{number}: not a line of the form number=text in a section: {line!r}")
            continue
        key, value = int(entry.group(1)), entry.group(2)
        if key in lang.sections[section]:
            problems.append(f"{name}:{number}: [{section}] {key} appears twice")
        if value != value.strip():
            problems.append(f"{name}:{number}: [{section}] {key} has blanks at an end, which the lookup drops")
        if len(value) >= 2 and value[0] == value[-1] and value[0] in "\"'":
            problems.append(f"{name}:{number}: [{section}] {key} is quoted whole; the lookup drops the quotes")
        lang.sections[section][key] = value
    return lang


def required_keys(res, problems):
    """{(section, key): English text or None} of every key the stub reads from a language file."""
    keys = {}
    for number, text in sorted(res.strings.items()):
        key = BUILTIN_KEYS.get(number, ("Strings", number))
        if key is not None and (number in BUILTIN_KEYS or key not in keys):
            keys[key] = text
    for dialog in res.dialogs:
        shown = [c for c in dialog.controls if c.shows]
        if dialog.number is None or dialog.name == "IDD_WIZ97SHEET":  # the frame
            for c in shown:
                if c.id not in FRAME_KEYS:
                    problems.append(f"frame template {dialog.name}: control {c.id} shows {c.text!r} "
                                    "but no language-file key words it")
                elif FRAME_KEYS[c.id] is not None:
                    keys.setdefault(FRAME_KEYS[c.id], None)
            continue
        if not shown:
            continue
        section = f"Dialog{dialog.number}"
        own_window = "WS_CAPTION" in dialog.style
        keys[(section, 0)] = dialog.caption if own_window else None
        if not own_window and not dialog.has_picture():
            keys[(section, 1)] = None  # subtitle in the wizard header
        for c in shown:
            if (dialog.number, c.id) in FILLED_BY_PROGRAM:
                continue
            placeholder = c.text == str(c.id)
            keys[(section, c.id)] = None if placeholder else c.text
    for key in CODE_KEYS:
        keys.setdefault(key, None)
    return keys


def check(rc_path, paths):
    problems = []
    res = read_resources(rc_path, problems)
    keys = required_keys(res, problems)
    files = [f for f in (read_language_file(p, problems) for p in paths) if f]
    reference = next((f for f in files if f.name == "en.ini"), None)
    if reference is None:
        problems.append("en.ini is not among the language files")

    for f in files:
        for (section, key), english in sorted(keys.items()):
            value = f.sections.get(section, {}).get(key)
            if value is None or value == "":
                problems.append(f"{f.name}: [{section}] {key} is missing or empty")
            elif f is reference and english is not None and value != english:
                problems.append(f"{f.name}: [{section}] {key} is {value!r}, not the built-in {english!r}")

    # Directives: a message keeps those of its built-in text; a title format has at most one "%s";
    # every other key keeps those of the English file.
    builtin_of = {}
    for number, text in res.strings.items():
        key = BUILTIN_KEYS.get(number, ("Strings", number))
        if key is not None and (number in BUILTIN_KEYS or key not in builtin_of):
            builtin_of[key] = text
        for also in BUILTIN_ALSO_KEYS.get(number, []):
            builtin_of[also] = text
    for f in files:
        for section, entries in sorted(f.sections.items()):
            for key, value in sorted(entries.items()):
                found = directives(value)
                if (section, key) in builtin_of:
                    wanted = directives(builtin_of[(section, key)])
                elif (section, key) in TITLE_FORMATS:
                    wanted = found if found in ([], ["%s"]) else ["%s"]
                elif reference is not None:
                    wanted = directives(reference.sections.get(section, {}).get(key, ""))
                else:
                    wanted = found
                if found != wanted:
                    problems.append(f"{f.name}: [{section}] {key} has the directives {found}, not {wanted}")
                limit = value_limit(section, key)
                size = len(value.encode(f"cp{f.code_page}"))
                if size > limit:
                    problems.append(f"{f.name}: [{section}] {key} takes {size} bytes, more than {limit}")
                if section == "Fonts":
                    spec = re.fullmatch(r"(\d+),(.+)", value)
                    if not spec or not 0 < int(spec.group(1)) < 100 or len(spec.group(2).encode()) > 31:
                        problems.append(f"{f.name}: [Fonts] {key} is not a size and a face of at most "
                                        f"31 characters: {value!r}")

    # A translation words every page itself: no page text left in English, and a Japanese file in
    # Japanese script.
    for f in files:
        if f is reference or reference is None:
            continue
        for section, entries in sorted(f.sections.items()):
            if not section.startswith("Dialog"):
                continue
            for key, value in sorted(entries.items()):
                if not value:
                    continue  # reported as missing
                if value == reference.sections.get(section, {}).get(key):
                    problems.append(f"{f.name}: [{section}] {key} is the English text")
                elif f.code_page == 932 and not re.search(r"[\u3040-\u30ff\u4e00-\u9fff]", value):
                    problems.append(f"{f.name}: [{section}] {key} has no Japanese character: {value!r}")

    # Every file words the same keys as the English one.
    if reference is not None:
        wanted = {(s, k) for s, e in reference.sections.items() for k in e}
        for f in files:
            have = {(s, k) for s, e in f.sections.items() for k in e}
            for section, key in sorted(have - wanted):
                problems.append(f"{f.name}: [{section}] {key} is not in en.ini")
            for section, key in sorted(wanted - have):
                problems.append(f"{f.name}: [{section}] {key} of en.ini is missing")
    return problems


def main(argv):
    if len(argv) < 3:
        print(__doc__.strip().splitlines()[-2], file=sys.stderr)
        return 2
    problems = check(argv[1], argv[2:])
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
