"""The window manager's side of a run: closing a window as one asks, and waiting for one to
start."""

import time

from Xlib import X, Xatom, error
from Xlib.protocol import event

from .screen import Screen, Window


def takes_close_requests(screen: Screen, window: Window) -> bool:
    """Whether the window has said it takes WM_DELETE_WINDOW; a window manager asked to
    close one that has not cuts its client off."""
    try:
        return screen.atom("WM_DELETE_WINDOW") in (window.get_wm_protocols() or [])
    except error.XError:
        return False


def ask_to_close(screen: Screen, window: Window, through_window_manager: bool) -> None:
    """With a window manager, asks it (_NET_CLOSE_WINDOW); without one, does what one
    would: a WM_DELETE_WINDOW request when the window takes it, else ends its client."""
    try:
        if through_window_manager:
            message = event.ClientMessage(
                window=window, client_type=screen.atom("_NET_CLOSE_WINDOW"),
                data=(32, [X.CurrentTime, 2, 0, 0, 0]))
            screen.root.send_event(message, event_mask=X.SubstructureRedirectMask |
                                   X.SubstructureNotifyMask)
        elif takes_close_requests(screen, window):
            message = event.ClientMessage(
                window=window, client_type=screen.atom("WM_PROTOCOLS"),
                data=(32, [screen.atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
            window.send_event(message, event_mask=0)
        else:
            window.kill_client()
        screen.display.sync()
    except error.XError:
        pass


def wait_for_window_manager(screen: Screen, timeout: float) -> bool:
    """True once a window manager frames a window mapped now: it announces itself before
    it handles requests, and may lose a map request made meanwhile."""
    deadline = time.monotonic() + timeout
    check = screen.atom("_NET_SUPPORTING_WM_CHECK")
    while screen.root.get_full_property(check, Xatom.WINDOW) is None:
        if time.monotonic() > deadline:
            return False
        time.sleep(0.02)
    while time.monotonic() < deadline:
        probe = screen.root.create_window(0, 0, 10, 10, 0, X.CopyFromParent)
        probe.map()
        screen.display.sync()
        retry = min(deadline, time.monotonic() + 0.2)
        framed = False
        while not framed and time.monotonic() < retry:
            parent = probe.query_tree().parent
            framed = parent.id != screen.root.id and screen.viewable(probe)
            time.sleep(0.01)
        probe.destroy()
        screen.display.sync()
        if framed:
            return True
    return False
