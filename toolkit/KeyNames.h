// The name a key callback reports for a key event, press or release alike. Not installed.
#ifndef QUILLBY_KEYNAMES_H
#define QUILLBY_KEYNAMES_H

#include "Private.h"

#include <string>
#include <vector>

namespace quillby {

// The key's one printable ASCII character when it types one; the character it types in UTF-8
// when that is any other printable character ("é", "ж", "€"); else its keysym's name
// ("Return", "Left", "dead_acute"). Empty for a modifier alone and for a key with no keysym.
std::string KeyName(XKeyEvent& key);

// The names a held key answers to: the one its press reported, then the names of the keysym
// it gave and of its first level ("space" for " ", "a" for "A").
std::vector<std::string> HeldKeyNames(XKeyEvent& key, const std::string& reported);

// Hints, once for each name, when IsKeyDown is given a name that no key answers to: neither
// one printable character nor the name of a keysym of this keyboard. The hint gives the
// nearest names the keyboard has ("left": "Left"; "Space": "space").
void HintIfNoKeyIsNamed(const std::string& name);

} // namespace quillby

#endif
