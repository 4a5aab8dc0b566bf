"""quillby-explain: runs a compile, and shows its first error with a beginner's explanation."""
