// The resources whose protocol errors the X error policy absorbs. Not installed.
#ifndef QUILLBY_ERRORPOLICY_H
#define QUILLBY_ERRORPOLICY_H

namespace quillby {

// Notes a window or pixmap that another client may destroy or has destroyed: a protocol error
// saying it does not exist is absorbed. The last few such resources are remembered.
void AbsorbErrorsOn(unsigned long resource);
bool AbsorbsErrorsOn(unsigned long resource);

} // namespace quillby

#endif
