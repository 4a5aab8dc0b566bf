"""Keys as a step names them, and the keyboard's keycode that gives each one."""

from Xlib import X, XK, display
from Xlib.protocol import event

for _group in ("latin2", "latin3", "latin4", "greek", "cyrillic", "technical", "special",
               "publishing", "xkb", "xf86"):
    XK.load_keysym_group(_group)


def keysym_for(word: str) -> "int | None":
    """The keysym of a key as the key callback names it: a character stands for itself, a
    longer word is a keysym name. None when there is no such key."""
    if len(word) == 1:
        code = ord(word)
        if 0x20 <= code <= 0x7E or 0xA0 <= code <= 0xFF:
            return code
        if code < 0x20 or 0x7F <= code < 0xA0:
            return None
        return 0x01000000 + code
    keysym: int = XK.string_to_keysym(word)
    return keysym or None


def keycode_for(connection: display.Display, keysym: int) -> "tuple[int | None, bool]":
    """A keycode and whether shift gives the keysym on it; a free keycode is bound to the
    keysym when the keyboard has no key for it."""
    found: list[tuple[int, int]] = list(connection.keysym_to_keycodes(keysym))
    for keycode, index in sorted(found, key=lambda pair: pair[1]):
        if index in (0, 1):
            return keycode, index == 1
    first: int = connection.display.info.min_keycode
    count = connection.display.info.max_keycode - first + 1
    mapping = connection.get_keyboard_mapping(first, count)
    for offset, symbols in enumerate(mapping):
        if not any(symbols):
            keycode = first + offset
            connection.change_keyboard_mapping(keycode, [(keysym, keysym)])
            connection.sync()
            connection.refresh_keyboard_mapping(event.MappingNotify(
                display=connection.display, request=X.MappingKeyboard,
                first_keycode=keycode, count=1))
            return keycode, False
    return None, False
