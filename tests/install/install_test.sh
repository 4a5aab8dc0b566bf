#!/bin/sh
# Installs the built toolkit into a scratch prefix and builds an application against it three
# times, with pkg-config, with CMake's find_package and with quillby-config, then runs them on
# a private X server; then checks the installed headers: what lands on the include path, and
# that an application's own names and Xlib keep working beside them.
# Usage: install_test.sh SOURCE_DIR BUILD_DIR
set -eu
source_dir=$1
build_dir=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Runs the program on a private X server and checks that it ends with 0 and prints this.
expect_output() {
    output=$(python3 "$source_dir/tests/xrun.py" --timeout 20 -- "$1")
    [ "$output" = "$2" ] || {
        echo "unexpected output from $1: $output" >&2
        exit 1
    }
}

cmake --install "$build_dir" --prefix "$scratch/prefix" >/dev/null
export PKG_CONFIG_PATH="$scratch/prefix/lib/pkgconfig"
pkg-config --libs quillby | grep -q -- "-lX11"

# shellcheck disable=SC2046
c++ -std=c++17 "$source_dir/tests/install/consumer/hello.cpp" -o "$scratch/hello-pkg-config" \
    $(pkg-config --cflags --libs quillby)

cmake -S "$source_dir/tests/install/consumer" -B "$scratch/consumer" \
    -DCMAKE_PREFIX_PATH="$scratch/prefix" >/dev/null
cmake --build "$scratch/consumer" >/dev/null

# quillby-config builds a one-file program in one command, as pkg-config's flags would.
config="$scratch/prefix/bin/quillby-config"
[ "$("$config" --libs)" = "-L$scratch/prefix/lib -lquillby -Wl,--as-needed -lpng16 -ljpeg -lXft -lfontconfig -lXrender -Wl,--no-as-needed -lX11-xcb -lX11 -lxcb -lxkbcommon" ]
[ "$("$config" --cflags)" = "-I$scratch/prefix/include" ]
[ "$("$config" --cflags --libs)" = "-I$scratch/prefix/include -L$scratch/prefix/lib -lquillby -Wl,--as-needed -lpng16 -ljpeg -lXft -lfontconfig -lXrender -Wl,--no-as-needed -lX11-xcb -lX11 -lxcb -lxkbcommon" ]
refuses() {
    if "$@" 2>/dev/null; then
        echo "accepted: $*" >&2
        exit 1
    fi
}
refuses "$config" --frobnicate
mkdir "$scratch/first"
cp "$source_dir/tests/install/consumer/hello.cpp" "$scratch/first/hello.cpp"
"$config" --compile "$scratch/first/hello.cpp"
refuses "$config" --compile "$scratch/first/hello"

for program in "$scratch/hello-pkg-config" "$scratch/consumer/hello" "$scratch/first/hello"; do
    expect_output "$program" "built against Quillby, 35 pixels a centimetre"
done
echo "pkg-config, find_package and quillby-config builds run"

# A program that uses no picture links none of the picture libraries, so it starts as fast
# as one built without them.
for program in "$scratch/hello-pkg-config" "$scratch/consumer/hello" "$scratch/first/hello"; do
    if ldd "$program" | grep -E "libpng|libjpeg|libXrender|libXft|libfontconfig" >&2; then
        echo "$program links the picture libraries without using them" >&2
        exit 1
    fi
done

# Only quillby.h and the quillby/ folder land on the include path, the folder exactly as
# include/quillby holds it, and the toolkit's own headers stay out of it.
[ "$(ls "$scratch/prefix/include")" = "$(printf 'quillby\nquillby.h')" ]
[ "$(ls "$scratch/prefix/include/quillby")" = "$(ls "$source_dir/include/quillby")" ]
for own in "$source_dir"/toolkit/*.h; do
    [ ! -e "$scratch/prefix/include/quillby/$(basename "$own")" ]
done

# A student's folder with headers of the toolkit's generic names does not disturb it.
mkdir "$scratch/student"
for name in position.h End.h X11.h Constants.h Alert.h xlib.h Text.h Sound.h; do
    echo "#error \"the student's own $name\"" >"$scratch/student/$name"
done
programs="$source_dir/tests/install/programs"
build() {
    # shellcheck disable=SC2046
    c++ -std=c++17 -Wall -Wextra -Wpedantic -Wshadow -Werror -I"$scratch/student" \
        $("$config" --cflags) "$@" $("$config" --libs)
}
build "$programs/own_names.cpp" -o "$scratch/own_names"
build -DXLIB_FIRST "$programs/xlib_program.cpp" -o "$scratch/xlib_first"
build "$programs/xlib_program.cpp" -o "$scratch/xlib_after"
# The helpers on Xlib's types, through <quillby/xlib.h> in any order, or quillby.h after Xlib.
for order in "" -DQUILLBY_FIRST -DXLIB_AFTER -DXLIB_FIRST; do
    # shellcheck disable=SC2086
    build $order "$programs/xlib_helpers.cpp" -o "$scratch/xlib_helpers"
    expect_output "$scratch/xlib_helpers" "helpers on Xlib's types"
done
expect_output "$scratch/own_names" ""
expect_output "$scratch/xlib_first" "drew a black line"
expect_output "$scratch/xlib_after" "drew a black line"
echo "headers keep out of an application's way"
