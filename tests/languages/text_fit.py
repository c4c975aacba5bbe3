#!/usr/bin/env python3
"""Writes the input of text_fit.exe for one language file: its fonts, then every text it gives a
control of the stub's templates, with the control's size, in the file's own code page.

Usage: text_fit.py RESOURCE_RC LANGUAGE_FILE OUTPUT
Title formats are filled with a package title of ordinary length, the progress line with a file name.
"""
import pathlib
import sys

import check_language_files as check

SAMPLE_TITLE = "Example Tool"
SAMPLE_FILE = "setup-helper.exe"
# Texts shown in the bold title font ([Fonts] 328) instead of the dialog font.
BIG_FONT_TEXTS = {("Dialog1006", 100)}
# Keys shown in another control's box: the progress line's opening text.
SHOWN_IN = {("Dialog1005", 126): (1005, 125)}


def font_line(keyword, value):
    size, face = value.split(",", 1)
    return f"{keyword} {size} {face}"


def rows(res, lang):
    boxes = {}  # (section, key) -> (label, Control)
    for dialog in res.dialogs:
        for c in dialog.controls:
            if not c.shows:
                continue
            if dialog.number is None:
                key = check.FRAME_KEYS.get(c.id)
                if key:
                    boxes[key] = (f"{key[0]}.{key[1]}", c)
            elif (dialog.number, c.id) not in check.FILLED_BY_PROGRAM:
                boxes[(f"Dialog{dialog.number}", c.id)] = (f"Dialog{dialog.number}.{c.id}", c)
    for key, (dialog, control_id) in SHOWN_IN.items():
        home = boxes.get((f"Dialog{dialog}", control_id))
        if home:
            boxes[key] = (f"{key[0]}.{key[1]}", home[1])
    for (section, key), (label, c) in sorted(boxes.items()):
        text = lang.sections.get(section, {}).get(key)
        if not text:
            continue  # reported by check_language_files.py
        sample = SAMPLE_FILE if (section, key) == ("Dialog1005", 125) else SAMPLE_TITLE
        if (section, key) in check.TITLE_FORMATS or (section, key) == ("Dialog1005", 125):
            text = text.replace("%s", sample)
        font = "big" if (section, key) in BIG_FONT_TEXTS else "dialog"
        yield f"{label} {c.kind} {c.width} {c.height} {font} {text}"


def main(argv):
    problems = []
    res = check.read_resources(argv[1], problems)
    lang = check.read_language_file(argv[2], problems)
    if problems or lang is None:
        print("\n".join(problems), file=sys.stderr)
        return 1
    fonts = lang.sections.get("Fonts", {})
    lines = [font_line("font", fonts.get(6002, "8,MS Shell Dlg")), font_line("big", fonts.get(328, "12,MS Shell Dlg"))]
    lines += list(rows(res, lang))
    pathlib.Path(argv[3]).write_bytes(("\r\n".join(lines) + "\r\n").encode(f"cp{lang.code_page}"))
    print(lang.code_page)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
