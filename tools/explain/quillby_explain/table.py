"""The explanations: for each message a beginner meets, what it means and what to try, in one
or two sentences. A row matches a message by its patterns, where ‘ and ’ stand for any of
the quotes g++ and ld use; the first row that matches explains it. {name}, {suggestion} and
the other fields in a sentence come from the pattern's groups and from match.py; any other
brace is C++'s own."""

from dataclasses import dataclass
from typing import FrozenSet, Optional, Tuple

from .calls import NAMES as QUILLBY_NAMES
from .vocabulary import OTHER_COLOURS, QUILLBY_COLOURS, STD_HEADERS

COMPILE = "compile"
LINK = "link"

# A value of one type where another belongs, in a call to Quillby or to anything else.
CONVERSIONS = (
    r"^(?:cannot|could not) convert ‘(?P<got>[^’']+)’ (?:from ‘[^’']+’ )?"
    r"to ‘(?P<want>[^’']+)’",
    r"^invalid (?:user-defined )?conversion from ‘(?P<got>[^’']+)’ "
    r"to ‘(?P<want>[^’']+)’")
# g++ says so itself when it is given a file that is not there, and so does the driver.
SOURCE_MISSING = ("There is no file {name} here. Check its name, and run the command in the "
                  "folder that holds it.")


@dataclass(frozen=True)
class Row:
    """An explanation and the messages it is for. names: the message's {name} must be one of
    these (or its lower case must). line: a pattern the source line must match. call: the
    message is about one of Quillby's calls (in it or in its notes). placed: the message has
    a place in a file (True) or none (False). own: a linker's message about the program's own
    code, not a library's. notes: g++'s notes in the system's and the toolkit's files are
    shown too, for they list what a call can take."""

    key: str
    patterns: Tuple[str, ...]
    text: str
    stage: str = COMPILE
    names: FrozenSet[str] = frozenset()
    line: str = ""
    call: bool = False
    placed: Optional[bool] = None
    own: bool = False
    notes: bool = False


ROWS: Tuple[Row, ...] = (
    # Quillby's own mistakes first: they look like general ones.
    Row("source_missing", (r"^(?P<name>.+): No such file or directory",), SOURCE_MISSING,
        placed=False),
    Row("quillby_h_not_found", (r"^quillby\.h: No such file or directory",),
        "The compiler does not know where Quillby's headers are: the command lacks the "
        "toolkit's options. Build with quillby-config --compile {source}, or add "
        "$(quillby-config --cflags --libs) to the command."),
    Row("misspelt_quillby_h",
        (r"^(?P<name>[^:]*[Qq][Uu][Ii][Ll][^:]*): No such file or directory",),
        "There is no header called {name}: Quillby's is quillby.h, all in lower case. Write "
        "#include <quillby.h>."),
    Row("missing_header", (r"^(?P<name>[^:]+): No such file or directory",),
        "There is no header called {name}. Check its spelling (the library's have no .h: "
        "<iostream>, <string>, <vector>, <cmath>); for a header of your own, check that it "
        "is in the same folder as {file}."),
    Row("no_quillby_include",
        (r"^‘(?P<name>\w+)’ (?:does not name a type|was not declared in this scope|"
         r"has not been declared)",),
        "{name} is one of Quillby's names, and the compiler has not met it: the file does not "
        "include Quillby's header. Put #include <quillby.h> on the first line of {file}.",
        names=QUILLBY_NAMES),
    Row("apimain_signature",
        (r"^ambiguating new declaration of ‘(?P<decl>[^’']*\bApiMain\(.*)’",),
        "The toolkit calls ApiMain as int ApiMain(), and {decl} is not that. Write it exactly "
        "int ApiMain(), and end it with return 0;."),
    Row("callback_type",
        (r"^invalid conversion from ‘(?P<got>[^’']*\(\*\)\([^’']*\))’ to "
         r"‘(?P<want>[^’']*\(\*\)\([^’']*\))’",),
        "The toolkit calls {function} as {want_signature}, and yours is {got_signature}. "
        "Make it exactly {want_signature}{return_advice}."),
    Row("callback_called",
        (r"^invalid conversion from ‘(?P<got>[^’'(]+)’ to "
         r"‘(?P<want>[^’']*\(\*\)\([^’']*\))’",),
        "The brackets in {function}() call your function at once and pass what it returns, "
        "where the toolkit wants the function itself. Write {function} without the brackets; "
        "the toolkit calls it when the time comes."),
    Row("quillby_call_arguments",
        (r"^no matching function for call to ‘(?P<call>[^’']+)’",
         r"^too (?P<which>many|few) arguments to function ‘(?P<decl>[^’']+)’"),
        "{call_name} takes {takes}, and this call gives it {given}. Give it, in this order:",
        call=True),
    Row("quillby_call_argument_type",
        CONVERSIONS,
        "{argument} of {call_name} is of the wrong type here. Give it, in this order:",
        call=True),
    Row("position_brackets", (r"^expected primary-expression before ‘\[’ token",),
        "A Position is made with round brackets, Position(1, 2), not Position[1, 2]. Change "
        "the square brackets to round ones.", line=r"\bPosition\s*\["),
    Row("colour_case", (r"^‘(?P<name>\w+)’ was not declared in this scope",),
        "Quillby's colours start with a capital letter: write {capitalised}.",
        names=QUILLBY_COLOURS),
    Row("colour_unknown", (r"^‘(?P<name>\w+)’ was not declared in this scope",),
        "Quillby names eight colours, Black, White, Red, Green, Blue, Yellow, Cyan and "
        "Magenta, and {name} is not one of them: write NamedColor(\"{name}\"), or "
        "Rgb(red, green, blue).", names=OTHER_COLOURS),
    Row("no_such_member",
        (r"^‘(?:class |struct )?(?P<class>[\w:]+)’ has no member named ‘(?P<name>\w+)’; "
         r"did you mean ‘(?P<suggestion>\w+)’\?",),
        "A {class} has nothing called {name}, but it has {suggestion}: names must match "
        "exactly, capital letters too. Write {suggestion}, as g++ suggests."),
    Row("no_member",
        (r"^‘(?:class |struct )?(?P<class>[\w:]+)’ has no member named ‘(?P<name>\w+)’",),
        "A {class} has nothing called {name}. Check the name against the guide, capital "
        "letters too."),
    Row("declared_as_function",
        (r"^request for member ‘\w+’ in ‘(?P<name>\w+)’, which is of non-class type "
         r"‘(?P<type>[\w:]+) ?\(\)’",),
        "The empty brackets where {name} is declared, {type} {name}();, make it a function, "
        "not a {type}. Remove them, or put in them what a {type} is made from."),
    Row("missing_call_brackets",
        (r"^invalid use of non-static member function ‘[^’']*?(?P<name>\w+)\(",
         r"^statement is a reference, not call, to function ‘(?P<name>\w+)’",
         r"^statement cannot resolve address of overloaded function"),
        "{name} is named here but not called: a call needs brackets, even with nothing in "
        "them. Write {name}()."),
    # The usual mistakes of a first C++ program.
    Row("missing_semicolon_after_type",
        (r"^expected ‘;’ after (?P<what>struct|class|enum|union) definition",),
        "A {what} ends with a semicolon after its closing brace, };. Add the ; where g++ "
        "shows it."),
    Row("missing_semicolon", (r"^expected (?:‘,’ or )?‘;’",),
        "Each statement and declaration ends with a semicolon, and the one here has none. "
        "Add ; where g++ shows it."),
    Row("missing_brace", (r"^expected ‘\}’ at end of input",),
        "The file ends inside a block: a { has no matching }. g++ shows the { it could not "
        "match; add its } where that block should end."),
    Row("extra_brace", (r"^expected declaration before ‘\}’ token",),
        "This } closes nothing: there is one too many. Remove it, or find the { it was meant "
        "to close."),
    Row("missing_parenthesis", (r"^expected ‘\)’ (?:before|at end of input)",),
        "A ( has no matching ). Add the ) where g++ shows it, and check that the brackets "
        "pair up."),
    Row("condition_brackets", (r"^expected ‘\(’ before",),
        "The condition of if, while and for goes in round brackets, as in if (x == 1). Put "
        "them around it."),
    Row("stray_character",
        (r"^extended character (?P<name>.+?) is not valid in an identifier",
         r"^stray ‘(?P<name>[^’']+)’ in program"),
        "The line holds {name}, a character C++ does not use, often a curly quote copied from "
        "a web page or a document. Type the quotes again as plain \" or ' on the keyboard."),
    Row("unterminated_text", (r"^missing terminating (?P<name>[\"']) character",),
        "A text opened with {name} is not closed on the same line. Add the closing {name} at "
        "the end of the text."),
    Row("std_name",
        (r"^‘(?P<name>\w+)’ was not declared in this scope; did you mean ‘std::\w+’\?",
         r"^‘(?P<name>\w+)’ (?:was not declared in this scope|does not name a type)"),
        "{name} belongs to the C++ standard library: write std::{name}, and put #include "
        "<{header}> at the top of {file}.", names=frozenset(STD_HEADERS)),
    Row("std_header", (r"^‘(?P<name>\w+)’ is not a member of ‘std’",),
        "std::{name} is in the header <{header}>, which {file} does not include. Put "
        "#include <{header}> at its top.", names=frozenset(STD_HEADERS)),
    Row("near_miss",
        (r"^‘(?P<name>[^’']+)’ was not declared in this scope; "
         r"did you mean ‘(?P<suggestion>[^’']+)’\?",
         r"^‘(?P<name>\w+)’ does not name a type; did you mean ‘(?P<suggestion>\w+)’\?"),
        "Nothing called {name} is declared here, but {suggestion} is: names must match "
        "exactly, capital letters too. Write {suggestion}, as g++ suggests, or declare {name} "
        "first if it is a new name of yours."),
    Row("undeclared", (r"^‘(?P<name>[^’']+)’ was not declared in this scope",),
        "Nothing called {name} is declared where this line can see it; a variable declared "
        "inside { } exists only there. Check the spelling, and declare it above this line, "
        "outside the braces if other functions use it too."),
    Row("not_a_type",
        (r"^‘(?P<name>\w+)’ does not name a type",
         r"^‘(?P<name>\w+)’ has not been declared"),
        "The compiler expected a declaration here, and {name} is not a type it knows. If "
        "this line is a statement, such as a call, move it into a function (ApiMain, say); "
        "if {name} is a type, check its spelling and its #include."),
    Row("outside_function", (r"^expected unqualified-id before",),
        "The compiler expected a declaration here, outside every function. Move statements "
        "such as if, for and calls into a function, and check that no } above ends one too "
        "early."),
    Row("else_without_if", (r"^‘else’ without a previous ‘if’",),
        "This else has no if just before it: a ; after the if's condition, or more than one "
        "statement after it without { }, ends the if early. Put the if's statements in { } "
        "and remove any ; after its condition."),
    Row("assignment_in_condition", (r"^suggest parentheses around assignment used as truth value",),
        "A single = stores a value; it does not compare. Write == to compare, as in "
        "if (x == 4)."),
    Row("missing_return",
        (r"^no return statement in function returning non-void",
         r"^control reaches end of non-void function"),
        "This function says it gives back a value, and it can reach its end without a "
        "return. End it with return 0; (ApiMain and every callback return an int)."),
    Row("return_in_void",
        (r"^return-statement with a value, in function returning ‘void’",),
        "This function is void, so it gives back no value. For a callback, make it return an "
        "int: int instead of void in its first line."),
    Row("text_for_char", (r"^invalid conversion from ‘const char\*’ to ‘char’",),
        "Double quotes make a text, \"a\"; one character takes single quotes, 'a'. Write 'a' "
        "for a char, or make the variable a std::string."),
    Row("several_characters",
        (r"^multi-character character constant", r"^character constant too long for its type"),
        "Single quotes hold one character, as in 'a'. Put a word in double quotes, \"ab\", "
        "and keep it in a std::string."),
    Row("char_for_text",
        (r"^conversion from ‘(?:char|int)’ to non-scalar type "
         r"‘std::(?:__cxx11::)?string’",),
        "Single quotes make one character, 'a'; a std::string holds a text, which takes "
        "double quotes. Write the text in double quotes, as in \"ab\"."),
    Row("not_assignable", (r"^lvalue required as left operand of (?:compound )?assignment",),
        "The left of = must be a variable to store into, and here it is a calculation or a "
        "value. To compare, write ==; to store, put the variable on the left, as in "
        "x = y + 1;."),
    Row("adding_texts",
        (r"^invalid operands of types ‘const char ?\[\d*\]’ and ‘const char ?\[\d*\]’ to "
         r"binary ‘operator\+’",),
        "Two quoted texts cannot be joined with +. Make the first a std::string, as in "
        "std::string(\"Score: \") + \"points\", and turn a number into text with "
        "std::to_string(n)."),
    Row("declared_twice", (r"^redeclaration of ‘", r"^conflicting declaration ‘"),
        "This name is declared twice in the same block; g++ shows the first. To change the "
        "value it holds, leave out the type (x = 2;, not int x = 2;); for a second variable, "
        "give it a name of its own."),
    Row("defined_twice", (r"^redefinition of ‘(?P<decl>[^’']+)’",),
        "{decl} is defined twice; g++ shows the first. Keep one of them, or give the other "
        "a name of its own."),
    Row("void_value", (r"^void value not ignored as it ought to be",),
        "This uses what a void function gives back, and it gives back nothing. Call it on a "
        "line of its own, or make it return a value."),
    Row("argument_count",
        (r"^too (?P<which>many|few) arguments to function ‘(?P<decl>[^’']+)’",),
        "{decl} is called with too {which} arguments. Give it one value for each of its "
        "parameters, in order."),
    Row("no_matching_call", (r"^no matching function for call to ‘(?P<call>[^’']+)’",),
        "No form of {call_name} takes what this call gives it; g++'s notes list the forms it "
        "tried. Match the number, order and types of the values to one of them.", notes=True),
    Row("wrong_type", CONVERSIONS,
        "The value here has the type {got}, and the call wants the type {want}. Check the "
        "value, and the order of the values in the call."),
    Row("sign_compare", (r"^comparison of integer expressions of different signedness",),
        "A size() is never negative, so it is unsigned, and comparing it with an int goes "
        "wrong for negative numbers. Harmless in a loop counting up from 0; to be exact, "
        "count with std::size_t i."),
    Row("unused_variable", (r"^unused variable ‘(?P<name>\w+)’",),
        "{name} is declared and never used. Remove it, or use it where you meant to."),
    # The linker's.
    Row("own_main", (r"multiple definition of ‘main’",),
        "The toolkit has the program's main: it opens the display, calls your ApiMain and "
        "answers the clicks and keys. Delete your main; what it did belongs in int ApiMain().",
        stage=LINK),
    Row("no_apimain", (r"undefined reference to ‘ApiMain\(\)’",),
        "The toolkit calls int ApiMain(), and the program has no such function{near_apimain}. "
        "Write exactly int ApiMain(): capital A and M, no parameters, returning int.",
        stage=LINK),
    Row("library_left_out",
        (r"undefined reference to ‘main’",
         r"undefined reference to ‘(?:SimpleWindow|Position|AlertWindow|Picture)::",
         r"undefined reference to ‘(?:Terminate|TextWidth|TextHeight|operator[-+=!]+)\("),
        "The toolkit's library was left off the link, and main is in it, with all that the "
        "program calls. Build with quillby-config --compile {source}, or add "
        "$(quillby-config --libs) after {source} on the command line.", stage=LINK),
    Row("xlib_left_out",
        (r"undefined reference to ‘(?P<name>_?X[A-Z]\w*|xcb_\w+|xkb_\w+|png_\w+|jpeg_\w+)’",),
        "The toolkit's library is linked, but not Xlib and the other libraries it draws with. "
        "quillby-config --libs names them all: build with quillby-config --compile {source}, "
        "or use $(quillby-config --cflags --libs).", stage=LINK),
    Row("quillby_library_not_found", (r"cannot find -lquillby\b",),
        "The linker cannot find the toolkit's library: -lquillby alone does not say which "
        "folder it is in. Use $(quillby-config --libs), which names the folder and the "
        "libraries the toolkit needs, or build with quillby-config --compile {source}.",
        stage=LINK),
    Row("library_not_installed", (r"cannot find -l(?P<name>[\w.+-]+)",),
        "The library {name} is not installed on this machine. Install it (apt-get install "
        "{package}); the Quillby source's scripts/setup.sh run installs all Quillby needs.",
        stage=LINK),
    Row("function_without_body", (r"undefined reference to ‘(?P<name>[^’']+)’",),
        "The program uses {name}, and its body is nowhere in it. Write the function, with "
        "exactly the same name and parameters as it is used with, or check the spelling of "
        "the one you wrote.", stage=LINK, own=True),
    Row("source_missing",
        (r"error: (?P<name>.+): No such file or directory$",
         r"^cannot find (?P<name>[^-].*): No such file or directory$"), SOURCE_MISSING,
        stage=LINK),
)
