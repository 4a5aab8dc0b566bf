// Key names, from the keysym the key event gives with its modifiers.
#include "Private.h"

#include "KeyNames.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <unordered_set>

#include <xkbcommon/xkbcommon.h>

#include "Dispatch.h"
#include "Hints.h"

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

// The names of the keysyms on the keyboard's keys, at every level.
std::set<std::string> KeyboardNames() {
    std::set<std::string> names;
    int low = 0;
    int high = 0;
    XDisplayKeycodes(display, &low, &high);
    int perKey = 0;
    KeySym* map = XGetKeyboardMapping(display, static_cast<KeyCode>(low), high - low + 1, &perKey);
    if (map == nullptr) {
        return names;
    }
    for (int i = 0; i < (high - low + 1) * perKey; ++i) {
        const char* name = map[i] != NoSymbol ? XKeysymToString(map[i]) : nullptr;
        if (name != nullptr) {
            names.insert(name);
        }
    }
    XFree(map);
    return names;
}

std::string Lower(const std::string& text) {
    std::string lower = text;
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lower;
}

// The edit distance between the two, letters in either case counting as the same.
size_t Distance(const std::string& from, const std::string& to) {
    const std::string a = Lower(from);
    const std::string b = Lower(to);
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// Up to three names of the keyboard nearest the one given, "\"Left\"" or "\"a\" or \"b\"".
std::string NearestNames(const std::string& name) {
    size_t best = SIZE_MAX;
    std::vector<std::string> nearest;
    for (const std::string& candidate : KeyboardNames()) {
        const size_t distance = Distance(name, candidate);
        if (distance < best) {
            best = distance;
            nearest.clear();
        }
        if (distance == best && nearest.size() < 3) {
            nearest.push_back(candidate);
        }
    }
    std::string text;
    for (const std::string& candidate : nearest) {
        text += (text.empty() ? "\"" : " or \"") + candidate + "\"";
    }
    return text;
}

bool IsOnePrintableCharacter(const std::string& name) {
    bool invalid = false;
    const std::u32string characters = DecodeUtf8(name.data(), name.size(), &invalid);
    return !invalid && characters.size() == 1 && characters[0] >= ' ' && characters[0] != 0x7F &&
           (characters[0] < 0x80 || characters[0] >= 0xA0);
}

} // namespace

void HintIfNoKeyIsNamed(const std::string& name) {
    static std::unordered_set<std::string> Checked;
    if (display == nullptr || !Checked.insert(name).second || IsOnePrintableCharacter(name) ||
        XStringToKeysym(name.c_str()) != NoSymbol) {
        return;
    }
    const std::string nearest = NearestNames(name);
    HintOnce("IsKeyDown", "no key named " + name,
             "IsKeyDown(\"" + name + "\"): no key is named \"" + name + "\", so it is never down" +
                 (nearest.empty() ? std::string(".") : "; did you mean " + nearest + "?"));
}

std::string KeyName(XKeyEvent& key) {
    char text[8];
    KeySym keysym = NoSymbol;
    int length = XLookupString(&key, text, sizeof text, &keysym, nullptr);
    // A key put on the keyboard since the map was read, whose notice Xlib has not applied.
    if (keysym == NoSymbol) {
        ReloadKeyboardMap();
        length = XLookupString(&key, text, sizeof text, &keysym, nullptr);
    }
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
