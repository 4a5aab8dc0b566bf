// UTF-8 decoding by the table of well-formed byte sequences.
#include "Utf8.h"

namespace quillby {

namespace {

// The sequence length that a lead byte starts, and the range its second byte must lie in (the
// ranges that rule out overlong forms, surrogates and values beyond U+10FFFF); 0 for a byte
// that starts no sequence.
struct Lead {
    int Length;
    unsigned char Low;
    unsigned char High;
};

Lead LeadOf(unsigned char byte) {
    if (byte >= 0xC2 && byte <= 0xDF) {
        return {2, 0x80, 0xBF};
    }
    if (byte == 0xE0) {
        return {3, 0xA0, 0xBF};
    }
    if (byte == 0xED) {
        return {3, 0x80, 0x9F};
    }
    if (byte >= 0xE1 && byte <= 0xEF) {
        return {3, 0x80, 0xBF};
    }
    if (byte == 0xF0) {
        return {4, 0x90, 0xBF};
    }
    if (byte >= 0xF1 && byte <= 0xF3) {
        return {4, 0x80, 0xBF};
    }
    if (byte == 0xF4) {
        return {4, 0x80, 0x8F};
    }
    return {0, 0, 0};
}

} // namespace

bool IsAscii(const char* bytes, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        if (static_cast<unsigned char>(bytes[i]) >= 0x80) {
            return false;
        }
    }
    return true;
}

std::u32string DecodeUtf8(const char* bytes, size_t length, bool* invalid) {
    std::u32string characters;
    characters.reserve(length);
    size_t i = 0;
    while (i < length) {
        const unsigned char first = static_cast<unsigned char>(bytes[i]);
        if (first < 0x80) {
            characters.push_back(first);
            ++i;
            continue;
        }
        const Lead lead = LeadOf(first);
        char32_t value = first & (0xFF >> (lead.Length + 1));
        size_t taken = 1;
        bool complete = lead.Length > 0;
        for (int k = 1; complete && k < lead.Length; ++k) {
            if (i + taken >= length) {
                complete = false;
                break;
            }
            const unsigned char next = static_cast<unsigned char>(bytes[i + taken]);
            const unsigned char low = k == 1 ? lead.Low : 0x80;
            const unsigned char high = k == 1 ? lead.High : 0xBF;
            if (next < low || next > high) {
                complete = false;
                break;
            }
            value = (value << 6) | (next & 0x3F);
            ++taken;
        }
        if (complete) {
            characters.push_back(value);
        } else {
            characters.push_back(ReplacementCharacter);
            if (invalid != nullptr) {
                *invalid = true;
            }
        }
        i += taken;
    }
    return characters;
}

std::string EncodeUtf8(const std::u32string& characters) {
    std::string bytes;
    bytes.reserve(characters.size());
    for (char32_t c : characters) {
        if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
            c = ReplacementCharacter;
        }
        if (c < 0x80) {
            bytes.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            bytes.push_back(static_cast<char>(0xC0 | (c >> 6)));
            bytes.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            bytes.push_back(static_cast<char>(0xE0 | (c >> 12)));
            bytes.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            bytes.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            bytes.push_back(static_cast<char>(0xF0 | (c >> 18)));
            bytes.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            bytes.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            bytes.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return bytes;
}

size_t CutBetweenCharacters(const char* bytes, size_t length, size_t most) {
    if (length <= most) {
        return length;
    }
    size_t cut = most;
    for (int back = 0;
         back < 3 && cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80; ++back) {
        --cut;
    }
    return cut;
}

} // namespace quillby
