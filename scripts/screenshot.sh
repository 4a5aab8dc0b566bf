#!/bin/sh
# Makes docs/greeting.png, the README's picture of the greeting sample, on a virtual X server.
set -eu
cd "$(dirname "$0")/.."
DISPLAY= exec scripts/run-sample.sh docs/greeting.png
