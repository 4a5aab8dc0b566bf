#!/usr/bin/env python3
"""The benchmarks' runner; run.sh starts it after the build.

measure.py run BIN ROUNDS RESULTS: runs every measurement ROUNDS times, in alternation (each
round takes every program in turn, so that a change in the machine's load falls on all of
them), each program on a virtual X server of its own, and writes the figures to RESULTS (JSON).
measure.py report RESULTS BASELINE DOC PLOT: writes the Markdown tables (medians, spreads and
ratios) to DOC and the chart to PLOT; BASELINE holds the figures the goals are set against.
"""

import contextlib
import json
import os
import selectors
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
import xrun  # noqa: E402

SCREEN = "1024x768x24"
SCALE = 1024 // 29  # pixels a centimetre on that screen
# The window of the show programs: 10 x 4 cm at (1, 1) cm; its blue rectangle covers (2, 2) cm.
WINDOW = (SCALE, SCALE, 10 * SCALE, 4 * SCALE)
BLUE_POINT = (3 * SCALE, 3 * SCALE)
CLICK_POINT = (6 * SCALE, 3 * SCALE)
WINDOW_BYTES = 10 * SCALE * 4 * SCALE * 4
PEERS = ("raw Xlib", "FLTK", "Tk", "SDL2")
WINDOW_COUNTS = (1, 10, 100)
LOOP_SECONDS = 5
TIMER_MS = 100
CLICKS = 10
PRIMITIVES = ("RenderRectangle", "RenderEllipse", "RenderLine", "RenderPolygon",
              "RenderText (box)")
# The drawing programs: label, program, environment, primitives it has (None: all).
DRAWERS = (
    ("Quillby, in ApiMain", "bench_draw_quillby", {}, None),
    ("Quillby, from a callback", "bench_draw_quillby", {"BENCH_FROM": "callback"}, None),
    ("raw Xlib, window and copy", "bench_draw_raw", {"BENCH_RAW": "copy"}, None),
    ("raw Xlib, flush after each", "bench_draw_raw", {"BENCH_RAW": "flush"}, None),
    ("raw Xlib, window only", "bench_draw_raw", {"BENCH_RAW": "window"}, None),
    ("FLTK, window only", "bench_draw_fltk", {}, ("RenderRectangle", "RenderText (box)")),
)
# Text beyond ASCII, drawn by the programs that take UTF-8 (the raw Xlib ones draw bytes).
UTF8_TEXTS = ("RenderText (box), Cyrillic", "RenderText (box), Chinese")
UTF8_DRAWERS = ("Quillby, in ApiMain", "Quillby, from a callback", "FLTK, window only")
TIMEOUT = 30
# The number of rounds in the results being reported.
ROUNDS = [0]


class Lines:
    """A child's output, line by line, each read waiting at most TIMEOUT seconds."""

    def __init__(self, stream):
        self.stream = stream
        self.buffer = b""
        self.selector = selectors.DefaultSelector()
        self.selector.register(stream, selectors.EVENT_READ)

    def next(self, timeout=TIMEOUT):
        deadline = time.monotonic() + timeout
        while b"\n" not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0 or not self.selector.select(left):
                raise TimeoutError("no output")
            chunk = os.read(self.stream.fileno(), 65536)
            if not chunk:
                raise EOFError("output ended")
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        return line.decode()

    def rest(self):
        """What has come so far, without waiting."""
        while self.selector.select(0):
            chunk = os.read(self.stream.fileno(), 65536)
            if not chunk:
                break
            self.buffer += chunk
        lines, self.buffer = self.buffer.decode().splitlines(), b""
        return lines


class Server:
    """A private Xvfb for one measurement; its environment names it."""

    def __enter__(self):
        self.folder = tempfile.mkdtemp(prefix="quillby-bench-")
        authority = os.path.join(self.folder, "Xauthority")
        self.process, name = xrun.start_xvfb(SCREEN, 20, xrun.MISC_FONTS + ",built-ins",
                                             authority=authority)
        self.environment = dict(os.environ, DISPLAY=name, XAUTHORITY=authority)
        return self

    def __exit__(self, *_):
        xrun.stop(self.process)
        shutil.rmtree(self.folder, ignore_errors=True)


def start(command, environment):
    return subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, env=environment, start_new_session=True)


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def cpu_seconds(pid):
    # The scheduler's count of the time the process's threads have run, in ns; utime and stime
    # in /proc/PID/stat say the same in 10 ms steps, too coarse for an idle loop.
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/schedstat") as stats:
            total += int(stats.read().split()[0])
    return total / 1e9


def ask(probe, lines, command):
    probe.stdin.write((command + "\n").encode())
    probe.stdin.flush()
    return lines.next()


def show_commands(binaries):
    here = os.path.dirname(os.path.abspath(__file__))
    commands = {"Quillby": [os.path.join(binaries, "bench_show_quillby")],
                "raw Xlib": [os.path.join(binaries, "bench_show_raw")],
                "FLTK": [os.path.join(binaries, "bench_show_fltk")],
                "Tk": [sys.executable, os.path.join(here, "show_tk.py")],
                "SDL2": [os.path.join(binaries, "bench_show_sdl")]}
    return {name: command for name, command in commands.items()
            if os.path.exists(command[-1])}


def show(command, count, probe_command, record):
    """Starts the program with count windows on a server of its own; records the time until it
    says "shown", its memory and the server's and, with one window, click and repaint latency."""
    with Server() as server:
        probe = start(probe_command, server.environment)
        probe_lines = Lines(probe.stdout)
        ask(probe, probe_lines, "pixmaps 0")
        server_before = resident_kib(server.process.pid)
        began = time.monotonic()
        program = start(command, dict(server.environment, BENCH_WINDOWS=str(count)))
        try:
            lines = Lines(program.stdout)
            if lines.next() != "shown":
                raise RuntimeError(f"{command[-1]} did not show its windows")
            shown = time.monotonic() - began
            key = f"{count} windows"
            record(f"{key}: exec until shown", shown * 1000)
            time.sleep(0.2)
            record(f"{key}: client memory", resident_kib(program.pid) / 1024)
            record(f"{key}: X server growth",
                   (resident_kib(server.process.pid) - server_before) / 1024)
            record(f"{key}: X server pixmaps",
                   int(ask(probe, probe_lines, f"pixmaps {program.pid}")) / 1024)
            if count == 1:
                record("start-up: exec until the text is shown", shown * 1000)
                for _ in range(CLICKS):
                    sent = int(ask(probe, probe_lines, "click %d %d" % CLICK_POINT))
                    reply = lines.next(5).split()
                    record("click latency", (int(reply[1]) - sent) / 1e6)
                for _ in range(CLICKS):
                    took = ask(probe, probe_lines, "expose %d %d %d %d" % WINDOW
                               + " %d %d" % BLUE_POINT)
                    if took != "-":
                        record("repaint after an exposure", int(took) / 1e6)
        finally:
            xrun.stop(program)
            probe.stdin.close()
            xrun.stop(probe)


def loops(commands, interval, record):
    """Runs every program with one window side by side, each on a server of its own, for
    LOOP_SECONDS; records the CPU time each used and the lateness of its timer ticks."""
    label = "idle window" if interval == 0 else f"{interval} ms timer"
    with contextlib.ExitStack() as stack:
        servers = {name: stack.enter_context(Server()) for name in commands}
        programs = {}
        for name, command in commands.items():
            environment = dict(servers[name].environment, BENCH_TIMER_MS=str(interval))
            program = start(command, environment)
            stack.callback(xrun.stop, program)
            programs[name] = (program, Lines(program.stdout))
        for name, (program, lines) in programs.items():
            if lines.next() != "shown":
                raise RuntimeError(f"{name} did not show its window")
        before = {name: cpu_seconds(program.pid) for name, (program, _) in programs.items()}
        time.sleep(LOOP_SECONDS)
        for name, (program, lines) in programs.items():
            used = cpu_seconds(program.pid) - before[name]
            record(name, f"CPU, {label}", used / LOOP_SECONDS * 100)
            late = [int(line.split()[1]) for line in lines.rest() if line.startswith("late ")]
            if late:
                record(name, f"lateness, {label}, median", statistics.median(late))
                record(name, f"lateness, {label}, max", max(late))


def calls_per_second(program, environment, primitive):
    with Server() as server:
        output = subprocess.run(
            [program], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, check=True,
            timeout=TIMEOUT, env=dict(server.environment, BENCH_PRIMITIVE=primitive,
                                      **environment)).stdout
    return float(output.rsplit(maxsplit=1)[1])


def run(binaries, rounds, path):
    results = {"programs": {}, "drawing": {}}

    def recorder(table, name):
        def record(figure, value):
            table.setdefault(figure, {}).setdefault(name, []).append(value)
        return record

    commands = show_commands(binaries)
    probe = [os.path.join(binaries, "bench_probe")]
    for number in range(int(rounds)):
        print(f"round {number + 1} of {rounds}", flush=True)
        for count in WINDOW_COUNTS:
            for name, command in commands.items():
                show(command, count, probe, recorder(results["programs"], name))
        for interval in (0, TIMER_MS):
            loops(commands, interval,
                  lambda name, figure, value: recorder(results["programs"], name)(figure, value))
        for primitive in PRIMITIVES + UTF8_TEXTS:
            for label, program, environment, only in DRAWERS:
                executable = os.path.join(binaries, program)
                wanted = (label in UTF8_DRAWERS if primitive in UTF8_TEXTS
                          else only is None or primitive in only)
                if wanted and os.path.exists(executable):
                    rate = calls_per_second(executable, environment, primitive)
                    recorder(results["drawing"], label)(primitive, rate)
    with open(path, "w") as output:
        json.dump(results, output, indent=1)


# The report: (figure, unit, larger is better, digits).
PROGRAM_FIGURES = (
    ("start-up: exec until the text is shown", "ms", False, 1),
    ("1 windows: X server pixmaps", "KiB", False, 0),
    ("1 windows: X server growth", "MiB", False, 2),
    ("1 windows: client memory", "MiB", False, 1),
    ("10 windows: exec until shown", "ms", False, 1),
    ("10 windows: X server pixmaps", "MiB", False, 2),
    ("10 windows: X server growth", "MiB", False, 1),
    ("100 windows: exec until shown", "ms", False, 0),
    ("100 windows: X server pixmaps", "MiB", False, 1),
    ("100 windows: X server growth", "MiB", False, 1),
    ("100 windows: client memory", "MiB", False, 1),
    ("click latency", "ms", False, 3),
    ("repaint after an exposure", "ms", False, 3),
    ("CPU, idle window", "% of a CPU", False, 3),
    ("CPU, 100 ms timer", "% of a CPU", False, 3),
    ("lateness, 100 ms timer, median", "ms", False, 0),
    ("lateness, 100 ms timer, max", "ms", False, 0),
)


def median(values):
    return statistics.median(values) if values else None


def number(value, digits):
    if value is None:
        return "–"
    return f"{value:,.{digits}f}"


def cell(values, digits, factor=1):
    if not values:
        return "–"
    values = [value * factor for value in values]
    low, high = min(values), max(values)
    middle = number(statistics.median(values), digits)
    if len(values) == 1 or number(low, digits) == number(high, digits):
        return middle
    return f"{middle} ({number(low, digits)}–{number(high, digits)})"


def quotient(values, bases):
    """The median of the rounds' ratios when there is one figure a round on each side (a
    round's programs ran close together, so its ratio is the fairest), else the ratio of the
    medians; None when there is nothing to divide."""
    if not values or not bases:
        return None
    if len(values) == len(bases) == ROUNDS[0] and 0 not in bases:
        return statistics.median(value / base for value, base in zip(values, bases))
    value, base = statistics.median(values), statistics.median(bases)
    if base == 0:
        return None if value != 0 else 1.0
    return value / base


def ratio(values, bases):
    value = quotient(values, bases)
    return "–" if value is None else f"{value:.2f}"


def best(values, larger):
    present = [value for value in values if value is not None]
    if not present:
        return None
    return max(present) if larger else min(present)


def program_rows(results):
    table = results["programs"]
    lines = ["| figure | Quillby | raw Xlib | FLTK | Tk | SDL2 | ÷ raw Xlib | ÷ best peer |",
             "|---|---|---|---|---|---|---|---|"]
    for figure, unit, larger, digits in PROGRAM_FIGURES:
        # Pixmap bytes are recorded in KiB.
        factor = 1 / 1024 if "pixmaps" in figure and unit == "MiB" else 1
        runs = table.get(figure, {})
        medians = {name: median(runs.get(name)) for name in PEERS[1:]}
        peer = best(medians.values(), larger)
        peer_runs = next((runs[name] for name in PEERS[1:] if medians[name] == peer), None)
        label = f"{figure.replace('1 windows', '1 window')} ({unit})"
        lines.append("| " + " | ".join(
            [label] + [cell(runs.get(name), digits, factor) for name in ("Quillby",) + PEERS]
            + [ratio(runs.get("Quillby"), runs.get("raw Xlib")),
               ratio(runs.get("Quillby"), peer_runs)]) + " |")
    return lines


def drawing_rows(results):
    table = results["drawing"]
    labels = [label for label, *_ in DRAWERS]
    lines = ["| thousand calls a second | " + " | ".join(labels)
             + " | ApiMain ÷ raw, flush after each | callback ÷ raw, window and copy"
             " | raw, window and copy ÷ raw, window only |",
             "|---|" + "---|" * (len(labels) + 3)]
    for primitive in PRIMITIVES + UTF8_TEXTS:
        runs = {label: table.get(primitive, {}).get(label) or [] for label in labels}
        lines.append(f"| `{primitive}` | " + " | ".join(
            [cell([value / 1000 for value in runs[label]], 1) for label in labels]
            + [ratio(runs[labels[0]], runs[labels[3]]), ratio(runs[labels[1]], runs[labels[2]]),
               ratio(runs[labels[2]], runs[labels[4]])]) + " |")
    return lines


def runs_of(results, table, figure, name):
    return results[table].get(figure, {}).get(name)


def figure_of(results, table, figure, name):
    return median(runs_of(results, table, figure, name))


def goals(results, baseline):
    """The goals: (what, measured, target, met)."""
    rows = []

    def goal(what, value, target, met, digits=2):
        if value is not None:
            rows.append((what, f"{value:.{digits}f}", target, met(value)))

    def program(figure, name="Quillby"):
        return runs_of(results, "programs", figure, name)

    def drawn(primitive, label):
        return runs_of(results, "drawing", primitive, label)

    pixmaps = figure_of(results, "programs", "1 windows: X server pixmaps", "Quillby")
    goal("one window's server pixmaps ÷ its pixel area",
         None if pixmaps is None else pixmaps * 1024 / WINDOW_BYTES, "≤ 1.2",
         lambda value: value <= 1.2)
    goal("100 windows shown, Quillby ÷ FLTK",
         quotient(program("100 windows: exec until shown"),
                  program("100 windows: exec until shown", "FLTK")), "≤ 1",
         lambda value: value <= 1)
    for primitive in PRIMITIVES:
        goal(f"`{primitive}` from a callback ÷ raw Xlib, window and copy",
             quotient(drawn(primitive, "Quillby, from a callback"),
                      drawn(primitive, "raw Xlib, window and copy")), "≥ 0.95",
             lambda value: value >= 0.95)
    before = figure_of(baseline, "drawing", "RenderText (box)", "Quillby, in ApiMain")
    text = figure_of(results, "drawing", "RenderText (box)", "Quillby, in ApiMain")
    goal("`RenderText` in ApiMain ÷ the baseline's",
         None if text is None or not before else text / before, "≥ 10",
         lambda value: value >= 10, 1)
    for primitive in PRIMITIVES:
        goal(f"`{primitive}` in ApiMain ÷ raw Xlib, flush after each",
             quotient(drawn(primitive, "Quillby, in ApiMain"),
                      drawn(primitive, "raw Xlib, flush after each")), "≥ 0.9",
             lambda value: value >= 0.9)
    for primitive in UTF8_TEXTS:
        goal(f"`{primitive}` ÷ `RenderText (box)`, in ApiMain",
             quotient(drawn(primitive, "Quillby, in ApiMain"),
                      drawn("RenderText (box)", "Quillby, in ApiMain")), "≥ 0.5",
             lambda value: value >= 0.5)
    goal("start-up ÷ raw Xlib", quotient(program("start-up: exec until the text is shown"),
                                          program("start-up: exec until the text is shown",
                                                  "raw Xlib")),
         "≤ 1.3", lambda value: value <= 1.3)
    return rows


def plot(results, path):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as pyplot

    figures, own, peers = [], [], []
    for figure, _, larger, *_ in PROGRAM_FIGURES:
        runs = results["programs"].get(figure, {})
        quillby = quotient(runs.get("Quillby"), runs.get("raw Xlib"))
        peers_over_raw = [quotient(runs.get(name), runs.get("raw Xlib")) for name in PEERS[1:]]
        peer = best(peers_over_raw, larger)
        if quillby is not None and median(runs.get("raw Xlib")) and "lateness" not in figure:
            figures.append(figure.replace("1 windows", "1 window"))
            own.append(max(quillby, 0.01))
            peers.append(max(peer, 0.01) if peer is not None else 0)
    for primitive in PRIMITIVES:
        for label in ("Quillby, in ApiMain", "Quillby, from a callback"):
            raw = runs_of(results, "drawing", primitive, "raw Xlib, window and copy")
            value = quotient(runs_of(results, "drawing", primitive, label), raw)
            if value is not None:
                figures.append(f"{primitive}/s, {label.split(', ')[1]}")
                own.append(value)
                fltk = quotient(runs_of(results, "drawing", primitive, "FLTK, window only"), raw)
                peers.append(fltk or 0)
    axes = pyplot.figure(figsize=(9, 0.32 * len(figures) + 1.2)).add_subplot()
    places = range(len(figures))
    axes.barh([p - 0.2 for p in places], own, height=0.4, label="Quillby", color="#3060c0")
    axes.barh([p + 0.2 for p in places], peers, height=0.4, label="best peer",
              color="#c0c0c0")
    axes.axvline(1, color="black", linewidth=0.8)
    axes.set_xscale("log")
    axes.set_yticks(list(places), figures, fontsize=8)
    axes.invert_yaxis()
    axes.set_xlabel("÷ raw Xlib (log scale; rates: above 1 is faster, others: below 1 is less)")
    axes.legend(loc="lower right", fontsize=8)
    pyplot.tight_layout()
    pyplot.savefig(path, dpi=80)


def report(path, baseline_path, doc, picture):
    with open(path) as source:
        results = json.load(source)
    with open(baseline_path) as source:
        baseline = json.load(source)
    with open(doc) as source:
        text = source.read()
    start, end = "<!-- figures -->", "<!-- end of figures -->"
    rounds = len(results["drawing"]["RenderRectangle"]["Quillby, in ApiMain"])
    ROUNDS[0] = rounds
    machine = f"{os.cpu_count()} CPUs"
    with open("/proc/cpuinfo") as cpu:
        for line in cpu:
            if line.startswith("model name"):
                machine += ", " + line.split(":", 1)[1].strip()
                break
    body = [start, "",
            f"{time.strftime('%d %B %Y')}; {machine}; medians of {rounds} rounds, the spread "
            "(lowest–highest) in brackets.", ""]
    body += program_rows(results) + [""] + drawing_rows(results) + [""]
    body += ["| goal | measured | target | met |", "|---|---|---|---|"]
    body += [f"| {what} | {value} | {target} | {'yes' if met else 'no'} |"
             for what, value, target, met in goals(results, baseline)]
    body += ["", end]
    before, _, after = text.partition(start)
    _, _, after = after.partition(end)
    with open(doc, "w") as output:
        output.write(before + "\n".join(body) + after)
    plot(results, picture)


if __name__ == "__main__":
    {"run": run, "report": report}[sys.argv[1]](*sys.argv[2:])
