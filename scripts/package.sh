#!/bin/sh
# Builds the Debian package for lab machines: build-package/quillby_<version>_amd64.deb,
# installed to /usr (apt-get install ./build-package/quillby_*.deb). Usage: package.sh
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh run
cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DQUILLBY_TESTS=OFF -DQUILLBY_BENCHMARKS=OFF >/dev/null
cmake --build build-package -j "$(nproc)" >/dev/null
(cd build-package && cpack -G DEB >/dev/null)
ls build-package/quillby_*_amd64.deb
