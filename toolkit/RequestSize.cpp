// The longest request the server takes, as Xlib knows it from the connection.
#include "Private.h"

#include "RequestSize.h"

#include "Connection.h"

namespace quillby {

long MaxRequestUnits() {
    const long extended = XExtendedMaxRequestSize(display);
    return extended > 0 ? extended : XMaxRequestSize(display);
}

} // namespace quillby
