#!/bin/sh
# Builds the API reference from every toolkit header with Doxygen, warnings as errors.
# Usage: apidocs.sh [OUTPUT_DIR]   (default build-apidocs; open OUTPUT_DIR/html/index.html)
set -eu
cd "$(dirname "$0")/.."
QUILLBY_SOURCE=$(pwd)
QUILLBY_OUTPUT=${1:-build-apidocs}
case $QUILLBY_OUTPUT in /*) ;; *) QUILLBY_OUTPUT="$QUILLBY_SOURCE/$QUILLBY_OUTPUT" ;; esac
export QUILLBY_SOURCE QUILLBY_OUTPUT
command -v doxygen >/dev/null || scripts/setup.sh test
mkdir -p "$QUILLBY_OUTPUT"
doxygen docs/api/Doxyfile
echo "API reference: $QUILLBY_OUTPUT/html/index.html"
