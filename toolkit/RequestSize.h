// The largest request the server takes, which long titles and polygons must stay within. Not
// installed.
#ifndef QUILLBY_REQUESTSIZE_H
#define QUILLBY_REQUESTSIZE_H

namespace quillby {

// The longest request the server takes, in 4-byte units: larger with BIG-REQUESTS.
long MaxRequestUnits();

} // namespace quillby

#endif
