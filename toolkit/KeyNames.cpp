// Key names, from the keysym the key event gives with its modifiers.
#include "Private.h"

#include "KeyNames.h"

#include <xkbcommon/xkbcommon.h>

#include "Utf8.h"

namespace quillby {

namespace {

// The character the keysym types, when it is a printable one beyond ASCII, in UTF-8; else
// empty. xkbcommon knows every keysym's character, the legacy Cyrillic and Greek ones too,
// without the locale that XLookupString would need for them.
std::string TypedCharacter(KeySym keysym) {
    char bytes[8];
    const int written = xkb_keysym_to_utf8(static_cast<xkb_keysym_t>(keysym), bytes, sizeof bytes);
    if (written <= 1) {
        return std::string();
    }
    const std::u32string characters = DecodeUtf8(bytes, static_cast<size_t>(written - 1), nullptr);
    const bool printable =
        characters.size() == 1 && characters[0] >= 0xA0 && characters[0] != ReplacementCharacter;
    return printable ? std::string(bytes, static_cast<size_t>(written - 1)) : std::string();
}

} // namespace

std::string KeyName(XKeyEvent& key) {
    char text[8];
    KeySym keysym = NoSymbol;
    const int length = XLookupString(&key, text, sizeof text, &keysym, nullptr);
    if (keysym == NoSymbol || IsModifierKey(keysym)) {
        return std::string();
    }
    if (length == 1 && text[0] >= ' ' && text[0] <= '~') {
        return std::string(1, text[0]);
    }
    const std::string typed = TypedCharacter(keysym);
    if (!typed.empty()) {
        return typed;
    }
    const char* name = XKeysymToString(keysym);
    return name != nullptr ? std::string(name) : std::string();
}

std::vector<std::string> HeldKeyNames(XKeyEvent& key, const std::string& reported) {
    std::vector<std::string> names{reported};
    char text[8];
    KeySym given = NoSymbol;
    XLookupString(&key, text, sizeof text, &given, nullptr);
    for (const KeySym keysym : {given, XLookupKeysym(&key, 0)}) {
        const char* name = keysym != NoSymbol ? XKeysymToString(keysym) : nullptr;
        if (name != nullptr) {
            names.emplace_back(name);
        }
    }
    return names;
}

} // namespace quillby
