#!/bin/sh
# Prints how many jobs the scripts' builds and test runs take at once: JOBS when it is set,
# otherwise the number of CPUs. Usage: jobs=$(scripts/jobs.sh)
set -eu
jobs=${JOBS:-$(nproc)}
case $jobs in
"" | *[!0-9]* | 0*) ;;
*)
    echo "$jobs"
    exit 0
    ;;
esac
echo "JOBS=$jobs: give the number of jobs to run at once, 1 or more" >&2
exit 2
