"""python3 -m quillby_snap: the command line, as the quillby-snap script runs it."""

import sys

from .cli import main

sys.exit(main())
