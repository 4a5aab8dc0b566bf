#!/bin/sh
# Installs the build into a scratch prefix and photographs the greeting with the installed
# quillby-snap, which must find its modules there and nowhere else.
# Usage: installed_test.sh BUILD_DIR SAMPLE
set -eu
build_dir=$1
sample=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cmake --install "$build_dir" --prefix "$scratch/prefix" >/dev/null
cd "$scratch"
env -u PYTHONPATH "$scratch/prefix/bin/quillby-snap" --out run \
    shot "Hello Quillby" greeting.png -- "$sample"
"$scratch/prefix/bin/quillby-snap" compare run/greeting.png run/greeting.png
