// The name a key callback reports for a key event, press or release alike. Not installed.
#ifndef QUILLBY_KEYNAMES_H
#define QUILLBY_KEYNAMES_H

#include "Private.h"

#include <string>

namespace quillby {

// The key's one printable ASCII character when it types one; the character it types in UTF-8
// when that is any other printable character ("é", "ж", "€"); else its keysym's name
// ("Return", "Left", "dead_acute"). Empty for a modifier alone and for a key with no keysym.
std::string KeyName(XKeyEvent& key);

} // namespace quillby

#endif
