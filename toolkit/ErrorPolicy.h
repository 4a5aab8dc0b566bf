// The X error policy, and the resources whose protocol errors it absorbs. Not installed.
#ifndef QUILLBY_ERRORPOLICY_H
#define QUILLBY_ERRORPOLICY_H

namespace quillby {

// Installs the policy on the display just opened; the window manager calls it at start-up.
void InstallErrorPolicy();

// Notes a window or pixmap that another client may destroy or has destroyed: a protocol error
// saying it does not exist is absorbed. The last few such resources are remembered.
void AbsorbErrorsOn(unsigned long resource);
bool AbsorbsErrorsOn(unsigned long resource);

} // namespace quillby

#endif
