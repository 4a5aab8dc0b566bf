#!/bin/sh
# Runs the program named by QUILLBY_MEMCHECK_PROGRAM under valgrind's memcheck: any error, or
# a definite leak, is reported on standard error and ends the program with status 3.
exec valgrind --quiet --error-exitcode=3 --leak-check=full --errors-for-leak-kinds=definite \
    --show-leak-kinds=definite "$QUILLBY_MEMCHECK_PROGRAM"
