#!/bin/sh
# Gradescope runs this once, as root, when it builds the autograder's image (Ubuntu 22.04 or
# 24.04); a grader's Docker image (tools/snap/recipes/Dockerfile, Debian 12) and a GitHub
# Actions runner run it too: installs what a Quillby program needs to build and run headless,
# then builds and installs Quillby into /usr/local from the source tree the autograder's zip
# carries in quillby/, or from the folder given. Usage: setup.sh [QUILLBY_SOURCE]
set -eu
source_dir=${1:-/autograder/source/quillby}
# The packages a program needs to build and run headless, as Quillby's own set-up lists them.
# Debian's libjpeg62-turbo-dev is libjpeg-turbo8-dev on Ubuntu: libjpeg-dev names either.
packages=$(sh "$source_dir/scripts/setup.sh" --list run | sed 's/libjpeg62-turbo-dev/libjpeg-dev/')
apt-get update -qq
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $packages
cmake -S "$source_dir" -B /tmp/quillby-build -DCMAKE_BUILD_TYPE=Release \
    -DQUILLBY_TESTS=OFF -DQUILLBY_BENCHMARKS=OFF
cmake --build /tmp/quillby-build -j "$(nproc)"
cmake --install /tmp/quillby-build --prefix /usr/local
rm -rf /tmp/quillby-build
