#!/bin/sh
# Checks docs/comparison.md's counts: builds the README's first program and its peers in
# scripts/peers/ (FLTK, SDL2, tkinter, installed from Debian if missing), runs each on a
# private virtual X server until its window is closed as a window manager would, and prints
# each one's lines of code (not blank, not comments).
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh test
for package in libfltk1.3-dev libsdl2-dev python3-tk; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$package"
done
cmake -S . -B build-compare -DQUILLBY_BENCHMARKS=OFF >/dev/null
cmake --build build-compare -j 6 --target quillby quillby-docs-closer >/dev/null
out=build-compare/peers
mkdir -p "$out"
sed -n '/^```cpp$/,/^```$/p' README.md | sed '1d;$d' >"$out/hello_quillby.cpp"
c++ -std=c++17 -Ibuild-compare/include "$out/hello_quillby.cpp" -o "$out/quillby" \
    build-compare/libquillby.a -lpng16 -ljpeg -lXrender -lX11-xcb -lX11 -lxcb -lxkbcommon
c++ scripts/peers/hello_fltk.cxx -o "$out/fltk" $(fltk-config --cxxflags --ldflags)
cc scripts/peers/hello_sdl.c -o "$out/sdl" $(pkg-config --cflags --libs sdl2)
printf '#!/bin/sh\nexec python3 %s\n' "$(pwd)/scripts/peers/hello_tk.py" >"$out/tk"
chmod +x "$out/tk"

lines() { grep -cvE '^[[:space:]]*($|//|/\*|#[[:space:]])' "$1"; }
unset DISPLAY
for peer in quillby:"$out/hello_quillby.cpp" fltk:scripts/peers/hello_fltk.cxx \
    sdl:scripts/peers/hello_sdl.c tk:scripts/peers/hello_tk.py; do
    name=${peer%%:*}
    source=${peer#*:}
    status=0
    python3 tests/xrun.py --timeout 30 -- python3 tests/docs/blocks.py --run "$out/$name" \
        build-compare/tests/docs/quillby-docs-closer 20 || status=$?
    echo "$name: $(lines "$source") lines, ended with status $status when closed"
done
