#!/bin/sh
# Runs the fault suite on a plain build and writes what it measured to docs/reliability.md:
# forged events sent, faults survived, cycles and resource counts before and after, the fuzz
# runs. Usage: [JOBS=N] scripts/reliability.sh [fuzz seconds per target, default 5]
# A build folder of its own: the fuzz time set here stays in CMake's cache, and in build/ it
# would lengthen every later scripts/test.sh run.
set -eu
cd "$(dirname "$0")/.."
jobs=$(scripts/jobs.sh)
scripts/setup.sh test
unset DISPLAY
seconds=${1:-5}
cmake -S . -B build-reliability -DQUILLBY_WERROR=ON -DQUILLBY_FUZZ_SECONDS="$seconds" >/dev/null
cmake --build build-reliability -j "$jobs" >/dev/null
log=$(mktemp)
trap 'rm -f "$log"' EXIT
rm -f build-reliability/tests/fuzz/*.log
if ! ctest --test-dir build-reliability -V -j 6 \
    -R '^(other_clients|alert|window_manager_killed_and_restarted|server_killed|position_under_.*|api_fuzz|memcheck|.*_fuzz)$' \
    >"$log" 2>&1; then
    grep -E "FAILED|Failure" "$log" >&2 || true
    echo "reliability: a test failed; docs/reliability.md is unchanged" >&2
    exit 1
fi
python3 - "$log" "$seconds" docs/reliability.md <<'PYTHON'
import re
import sys

log = open(sys.argv[1], errors="replace").read()
seconds = sys.argv[2]


def lines(pattern):
    return re.findall(pattern, log, re.M)


def cases(suite_pattern):
    return len(set(lines(r"\[       OK \] (" + suite_pattern + r")")))


def counts(word, scenario_index):
    found = lines(r"^\d+: " + word + r" (.*)$")
    return found[scenario_index] if scenario_index < len(found) else "?"


def table(index):
    before = dict(pair.split("=") for pair in counts("before", index).split())
    after = dict(pair.split("=") for pair in counts("after", index).split())
    rows = []
    for name in ["WINDOW", "PIXMAP", "PIXMAP_BYTES", "GC", "FONT", "HEAP_BYTES", "RSS_KB"]:
        rows.append(f"| {name} | {before.get(name, '?')} | {after.get(name, '?')} |")
    return "\n".join(["| count | before | after |", "|---|---|---|"] + rows)


forged = lines(r"forged (\d+) events, (\d+) button releases")
server = lines(r"status (\d+), standard error: (.*)$")
server_ended = lines(r"ended after (\d+) ms")
api = lines(r"calls (\d+), callbacks (\d+)")
fuzz_runs = {}
for name in ["conversions_fuzz", "placement_fuzz", "polygon_fuzz", "graphic_list_fuzz"]:
    try:
        fuzz_log = open(f"build-reliability/tests/fuzz/{name}.log", errors="replace").read()
        executed = re.search(r"number_of_executed_units: (\d+)", fuzz_log)
        fuzz_runs[name] = executed.group(1) if executed else "?"
    except OSError:
        fuzz_runs[name] = "not run (no clang)"

destroyed = cases(r"Cases/DestroyedWhileDrawing\.\S+")
alert_destroyed = cases(r"Delays/AlertDestroyed\.\S+")
text = f"""# Reliability

Figures from the fault suite, written by `scripts/reliability.sh` (one command: it builds,
runs the suite on real X servers and rewrites this file). Every figure below comes from the
last run; nothing here is edited by hand. Longer runs: `scripts/soak.sh`.

## Forged events
A second client sent {forged[0][0] if forged else '?'} synthetic events of every core type
(random and extreme fields) to two windows, {forged[0][1] if forged else '?'} of them button
releases, and as many to an alert's box and button. The program called back exactly once per
forged button release, closed nothing, still took a real XTest click, and ended with status 0.
The alert kept working and ended with one real click on "O K".

## Faults survived
- {destroyed} windows destroyed by another client at chosen moments while drawing (a 1 ms
  timer, and `ApiMain`'s own drawing loop): each closed through its quit callback, status 0,
  no X error.
- A backing pixmap freed by another client: the window closed the same way.
- {alert_destroyed} alerts destroyed by another client: each ended as if closed, callback run.
- The window manager (openbox) killed and started again: the window was managed again and took
  a click; status 0.
- The X server killed: the program ended {server_ended[0] if server_ended else '?'} ms later
  (the test allows a second) with status {server[0][0] if server else '?'}, Xlib's report on
  standard error:
  "{server[0][1].strip() if server else '?'}"

## Resources
1,000 Open/Close cycles of a window drawn into, after ten to warm up (X-Resource extension
counts of this client; heap bytes in use; resident memory). The heap's few kilobytes of growth
come once, whatever the number of cycles: `scripts/soak.sh` runs 20,000.

{table(0)}

200 alerts, each closed by a close request, after one to warm up:

{table(1)}

## Fuzzing
- API fuzz (random calls to every public operation with NaN, infinities, huge and negative
  values, null pointers, closed and never-opened windows): {api[0][0] if api else '?'} calls,
  status 0; in `scripts/test.sh` it also runs under ASan+UBSan.
- libFuzzer targets, {seconds} s each, executions:
""" + "\n".join(f"  - `{name}`: {runs}" for name, runs in fuzz_runs.items()) + """
- valgrind memcheck on the greeting and an alert program: no error, no definite leak.
"""
open(sys.argv[3], "w").write(text)
PYTHON
echo "wrote docs/reliability.md"
