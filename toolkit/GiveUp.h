// Giving up: how a unit ends the program on a failure it has reported, without knowing the
// window manager. The manager installs the way to end at start-up. Not installed.
#ifndef QUILLBY_GIVEUP_H
#define QUILLBY_GIVEUP_H

namespace quillby {

// Makes ending the program call this; until then giving up only records.
void InstallTermination(void (*terminate)());

// For a failure the toolkit has reported and cannot go on from: records it, so that the
// program ends with status 1, and ends the program the installed way.
void GiveUp();
// True once GiveUp() has been called.
bool ToolkitGaveUp();

} // namespace quillby

#endif
