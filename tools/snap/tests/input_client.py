#!/usr/bin/python3
"""A plain X client, not a Quillby program, that reports the keys and pointer input it gets,
a line each: "key K" (a character as itself, other keys by keysym name; modifiers alone are not
reported), "up K" when it is let go, "press X Y", "drag X Y" (motion with the left button held),
"move X Y" (with no button held), "release X Y" and "wheel B" (button 4 or 5 pressed). Its window is "Input";
it ends with status 0 when asked to close."""

import sys

from Xlib import X, XK, display

connection = display.Display()
screen = connection.screen()
window = screen.root.create_window(
    40, 30, 300, 200, 1, screen.root_depth, background_pixel=screen.white_pixel,
    event_mask=X.KeyPressMask | X.KeyReleaseMask | X.ButtonPressMask | X.ButtonReleaseMask |
    X.PointerMotionMask | X.ExposureMask | X.StructureNotifyMask)
window.set_wm_name("Input")
delete = connection.intern_atom("WM_DELETE_WINDOW")
window.set_wm_protocols([delete])
window.map()
connection.flush()


NAMES = {}
for symbol, value in sorted(vars(XK).items()):
    if symbol.startswith("XK_"):
        NAMES.setdefault(value, symbol[3:])
MODIFIERS = {XK.XK_Shift_L, XK.XK_Shift_R, XK.XK_Control_L, XK.XK_Control_R}


def name(keysym):
    if 0x20 <= keysym <= 0x7E or 0xA0 <= keysym <= 0xFF:
        return chr(keysym)
    if keysym & 0xFF000000 == 0x01000000:
        return chr(keysym & 0xFFFFFF)
    return NAMES.get(keysym, hex(keysym))


def say(line):
    print(line, flush=True)


while True:
    event = connection.next_event()
    if event.type in (X.KeyPress, X.KeyRelease):
        keysym = connection.keycode_to_keysym(event.detail, 1 if event.state & X.ShiftMask else 0)
        keysym = keysym or connection.keycode_to_keysym(event.detail, 0)
        if keysym not in MODIFIERS:
            say(f"{'key' if event.type == X.KeyPress else 'up'} {name(keysym)}")
    elif event.type == X.ButtonPress and event.detail in (4, 5):
        say(f"wheel {event.detail}")
    elif event.type == X.ButtonPress:
        say(f"press {event.event_x} {event.event_y}")
    elif event.type == X.MotionNotify:
        kind = "drag" if event.state & X.Button1Mask else "move"
        say(f"{kind} {event.event_x} {event.event_y}")
    elif event.type == X.ButtonRelease and event.detail not in (4, 5):
        say(f"release {event.event_x} {event.event_y}")
    elif event.type == X.MappingNotify:
        connection.refresh_keyboard_mapping(event)
    elif event.type == X.ClientMessage and event.data[1][0] == delete:
        sys.exit(0)
