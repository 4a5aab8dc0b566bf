"""python3 -m quillby_explain, as the quillby-explain launcher runs it."""

import sys

from .cli import main

sys.exit(main(sys.argv[1:]))
