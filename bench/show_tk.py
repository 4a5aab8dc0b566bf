#!/usr/bin/env python3
"""Showing windows, Tk side (Python's tkinter): what show_quillby.cpp does, with a canvas in
each window holding the rectangle and the greeting, which Tk redraws on each exposure."""

import os
import sys
import time
import tkinter

TEXT = "namaste QT207 students"


def report(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


def milliseconds():
    return int(time.time() * 1000) % 2**32


def main():
    count = int(os.environ.get("BENCH_WINDOWS", "1"))
    interval = int(os.environ.get("BENCH_TIMER_MS", "0"))
    root = tkinter.Tk()
    scale = root.winfo_screenwidth() // 29
    exposed = set()

    def shown():
        root.update_idletasks()
        report("shown")

    def on_expose(event):
        if event.widget not in exposed:
            exposed.add(event.widget)
            if len(exposed) == count:
                # After the canvases' own redrawing, which their exposure queued first.
                root.after_idle(shown)

    windows = [root] + [tkinter.Toplevel(root) for _ in range(count - 1)]
    for window in windows:
        window.title("Window benchmark")
        window.geometry(f"{10 * scale}x{4 * scale}+{scale}+{scale}")
        canvas = tkinter.Canvas(window, width=10 * scale, height=4 * scale, background="white",
                                highlightthickness=0, borderwidth=0)
        canvas.pack()
        canvas.create_rectangle(scale, scale, 4 * scale, 3 * scale, fill="blue", outline="black")
        canvas.create_text(5 * scale, int(2.5 * scale), text=TEXT, font="9x15")
        canvas.bind("<Expose>", on_expose)
        canvas.bind("<ButtonRelease-1>", lambda event: report(f"click {time.monotonic_ns()}"))

    if interval > 0:
        last = [milliseconds()]

        def tick():
            now = milliseconds()
            report(f"late {now - last[0] - interval}")
            last[0] = now
            root.after(interval, tick)

        root.after(interval, tick)
    root.mainloop()


if __name__ == "__main__":
    main()
