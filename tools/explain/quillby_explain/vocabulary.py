"""The names the explanations know beyond Quillby's own: colours, the standard library's
headers, and the Debian packages of the libraries a program links with."""

# Colours a program may reach for by a name Quillby does not have, in lower case.
OTHER_COLOURS = frozenset({"orange", "purple", "pink", "grey", "gray", "brown", "violet",
                           "gold", "silver", "navy", "lime", "teal", "maroon", "olive"})
QUILLBY_COLOURS = frozenset({"black", "white", "red", "green", "blue", "yellow", "cyan",
                             "magenta"})
# The standard library's names a beginner uses, and the header each is in.
STD_HEADERS = {
    "cout": "iostream", "cin": "iostream", "cerr": "iostream", "endl": "iostream",
    "string": "string", "to_string": "string", "getline": "string", "stoi": "string",
    "vector": "vector", "sqrt": "cmath", "pow": "cmath", "sin": "cmath", "cos": "cmath",
    "abs": "cstdlib", "rand": "cstdlib", "srand": "cstdlib", "time": "ctime",
    "min": "algorithm", "max": "algorithm", "sort": "algorithm", "swap": "utility",
}
# The Debian package that has each library the toolkit links with.
PACKAGES = {"X11": "libx11-dev", "X11-xcb": "libx11-xcb-dev", "xcb": "libxcb1-dev",
            "xkbcommon": "libxkbcommon-dev", "Xrender": "libxrender-dev",
            "png16": "libpng-dev", "png": "libpng-dev", "jpeg": "libjpeg62-turbo-dev",
            "Xft": "libxft-dev", "fontconfig": "libfontconfig-dev"}
