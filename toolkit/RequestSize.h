// The longest request the server takes. Not installed.
#ifndef QUILLBY_REQUESTSIZE_H
#define QUILLBY_REQUESTSIZE_H

namespace quillby {

// In 4-byte units: 65,535 (256 kB) without BIG-REQUESTS, larger with it.
long MaxRequestUnits();

} // namespace quillby

#endif
