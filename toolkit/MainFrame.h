// Where main's frame is on the stack, to tell an object declared inside a function from one
// outside every function or made with new. Not installed.
#ifndef QUILLBY_MAINFRAME_H
#define QUILLBY_MAINFRAME_H

namespace quillby {

// Records main's frame; main calls it first.
void NoteMainFrame(const void* frame);

// True for an object in the frame of a function that main called, directly or not: a window
// declared inside ApiMain, say, rather than outside every function or made with new.
bool DeclaredInAFunction(const void* object);

} // namespace quillby

#endif
