"""What a submission names or says, made safe to show: a student's folder name as one line of
text that no other name shares, and any text a program or its compiler wrote, bounded and on
one line."""

import unicodedata

# A summary says what happened in a line; a test's output says why in a paragraph or two.
SUMMARY_CHARS = 2000
OUTPUT_CHARS = 4000
# Categories that move the cursor, end a line or reorder what follows on a terminal: control
# characters, format characters (bidirectional overrides), line and paragraph separators,
# and the lone surrogates by which Python keeps bytes that are not UTF-8.
HIDDEN = ("Cc", "Cf", "Zl", "Zp", "Cs")


def _escaped(character: str) -> str:
    code = ord(character)
    if 0xDC80 <= code <= 0xDCFF:  # a byte that is not UTF-8, as os.listdir keeps it
        return f"\\x{code - 0xDC00:02x}"
    named = {"\n": "\\n", "\r": "\\r", "\t": "\\t"}.get(character)
    if named:
        return named
    if code < 0x100:
        return f"\\x{code:02x}"
    return f"\\u{code:04x}" if code < 0x10000 else f"\\U{code:08x}"


def shown(name: str) -> str:
    """A file or folder name as the tool shows it: a byte that is not UTF-8 as \\xNN, a
    character that is not shown (newline, tab, a bidirectional override) as \\n, \\t, \\xNN
    or \\uNNNN, and a backslash as \\\\, so that two names are never shown alike."""
    return "".join("\\\\" if c == "\\" else _escaped(c)
                   if unicodedata.category(c) in HIDDEN else c for c in name)


def one_line(text: str, limit: int = SUMMARY_CHARS) -> str:
    """The text on one line (what is not shown escaped, as in shown) and at most about limit
    characters, saying how much more there was."""
    cut = text[:limit]
    line = "".join(_escaped(c) if unicodedata.category(c) in HIDDEN else c for c in cut)
    return line + more(len(text) - len(cut))


def bounded(text: str, limit: int = OUTPUT_CHARS) -> str:
    """At most limit characters of the text, saying how much more there was."""
    return text[:limit] + more(len(text) - limit)


def more(left_out: int) -> str:
    return f"… ({left_out} more characters)" if left_out > 0 else ""
