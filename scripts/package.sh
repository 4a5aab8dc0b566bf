#!/bin/sh
# Builds the Debian package for lab machines: build-package/quillby_<version>_<architecture>.deb
# for this machine's architecture (dpkg --print-architecture), installed to /usr
# (apt-get install ./build-package/quillby_*.deb). It builds JOBS files at a time, by default
# as many as there are CPUs. Usage: [JOBS=N] package.sh
set -eu
cd "$(dirname "$0")/.."
jobs=$(scripts/jobs.sh)
scripts/setup.sh run
cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DQUILLBY_TESTS=OFF -DQUILLBY_BENCHMARKS=OFF >/dev/null
cmake --build build-package -j "$jobs" >/dev/null
(cd build-package && cpack -G DEB >/dev/null)
ls build-package/quillby_*_"$(dpkg --print-architecture)".deb
