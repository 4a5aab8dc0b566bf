#!/bin/sh
# Installs the built toolkit into a scratch prefix and builds an application against it twice,
# with pkg-config and with CMake's find_package, then runs both on a private X server.
# Usage: install_test.sh SOURCE_DIR BUILD_DIR
set -eu
source_dir=$1
build_dir=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cmake --install "$build_dir" --prefix "$scratch/prefix" >/dev/null
export PKG_CONFIG_PATH="$scratch/prefix/lib/pkgconfig"
pkg-config --libs quillby | grep -q -- "-lX11"

# shellcheck disable=SC2046
c++ -std=c++17 "$source_dir/tests/install/consumer/hello.cpp" -o "$scratch/hello-pkg-config" \
    $(pkg-config --cflags --libs quillby)

cmake -S "$source_dir/tests/install/consumer" -B "$scratch/consumer" \
    -DCMAKE_PREFIX_PATH="$scratch/prefix" >/dev/null
cmake --build "$scratch/consumer" >/dev/null

for program in "$scratch/hello-pkg-config" "$scratch/consumer/hello"; do
    output=$(python3 "$source_dir/tests/xrun.py" --timeout 20 -- "$program")
    [ "$output" = "built against Quillby, 35 pixels a centimetre" ] || {
        echo "unexpected output from $program: $output" >&2
        exit 1
    }
done
echo "pkg-config and find_package builds run"
