"""quillby-snap: runs, drives, pictures and grades a Quillby program headlessly."""
