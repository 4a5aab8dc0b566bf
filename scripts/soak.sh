#!/bin/sh
# Longer runs of the fault suite than scripts/test.sh makes: the forged events and the windows
# destroyed while drawing repeated, 20,000 Open/Close cycles, a minute per fuzz target.
# Usage: [JOBS=N] scripts/soak.sh [repeats, default 50]
# A build folder of its own: the fuzz time set here stays in CMake's cache, and in build/ it
# would lengthen every later scripts/test.sh run.
set -eu
cd "$(dirname "$0")/.."
jobs=$(scripts/jobs.sh)
scripts/setup.sh test
unset DISPLAY
repeats=${1:-50}
cmake -S . -B build-soak -DQUILLBY_WERROR=ON -DQUILLBY_FUZZ_SECONDS=60 >/dev/null
cmake --build build-soak -j "$jobs" >/dev/null
python3 tests/xrun.py --timeout 3600 -- build-soak/tests/e2e/e2e_robust \
    --gtest_filter='*forged*:*DestroyedWhileDrawing*:*backing_pixmap*' --gtest_repeat="$repeats" \
    --gtest_brief=1
QUILLBY_CYCLES=20000 python3 tests/xrun.py --timeout 3600 -- build-soak/tests/e2e/e2e_robust \
    --gtest_filter='*thousand_open_close*' --gtest_brief=1
ctest --test-dir build-soak -R '_fuzz$' --output-on-failure
