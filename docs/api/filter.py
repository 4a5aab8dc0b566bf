#!/usr/bin/env python3
"""Doxygen input filter: the headers document themselves in plain // comments, the unit's
role at the top and a contract above a declaration; this hands them to Doxygen as ///
comments, the first block as the file's description. Line numbers stay as they were."""

import sys

with open(sys.argv[1]) as source:
    lines = source.readlines()
role_end = 0
while role_end < len(lines) and lines[role_end].lstrip().startswith("//"):
    role_end += 1
for number, line in enumerate(lines):
    text = line.lstrip()
    if text.startswith("//") and not text.startswith("///"):
        # Doxygen reads "#name" as a link and "<name>" as markup; the comments mean neither.
        body = text[2:].replace("#", "\\#").replace("<", "\\<").replace(">", "\\>")
        line = line[: len(line) - len(text)] + "///" + body
        if number == role_end - 1:
            line = line.rstrip("\n") + " @file\n"
    sys.stdout.write(line)
