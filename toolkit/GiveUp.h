// Giving up: how a unit ends the program on a failure it has reported, without knowing the
// window manager, through the way to end that the manager sets in the backend. Not installed.
#ifndef QUILLBY_GIVEUP_H
#define QUILLBY_GIVEUP_H

namespace quillby {

// For a failure the toolkit has reported and cannot go on from: records it, so that the
// program ends with status 1, and ends the program the installed way.
void GiveUp();
// True once GiveUp() has been called.
bool ToolkitGaveUp();

} // namespace quillby

#endif
