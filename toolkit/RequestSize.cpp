// The server's largest request, as Xlib learnt it when the display opened.
#include "Private.h"

#include "RequestSize.h"

#include "Connection.h"

namespace quillby {

long MaxRequestUnits() {
    const long extended = XExtendedMaxRequestSize(display);
    return extended > 0 ? extended : XMaxRequestSize(display);
}

} // namespace quillby
