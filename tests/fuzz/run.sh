#!/bin/sh
# Builds one coverage-guided fuzz target with clang's libFuzzer (and AddressSanitizer and
# UndefinedBehaviorSanitizer), then runs it for the given number of seconds, keeping its
# corpus in the work folder.
# Usage: run.sh CLANG++ SOURCE_DIR WORK_DIR TARGET SECONDS TOOLKIT_SOURCE... [-lX11]
set -eu
clang=$1 source_dir=$2 work=$3 target=$4 seconds=$5
shift 5
mkdir -p "$work/corpus-$target"
"$clang" -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$source_dir/toolkit" -I"$source_dir/include/quillby" "$source_dir/tests/fuzz/$target.cpp" "$@" -o "$work/$target"
log="$work/$target.log"
if ! "$work/$target" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$work/" \
    "$work/corpus-$target" >"$log" 2>&1; then
    cat "$log"
    exit 1
fi
grep -E "^stat::(number_of_executed_units|new_units_added)" "$log"
