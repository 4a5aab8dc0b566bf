// UTF-8 decoding without a locale: characters, and U+FFFD for each ill-formed part.
#include <gtest/gtest.h>

#include "Utf8.h"

using namespace quillby;

namespace {

// Feeds byte strings to the UTF-8 helpers and compares the characters, cut positions and flags
// that come back. Each row of this type pairs input bytes with the characters and the ill-formed
// flag that decoding must give. The remaining tests cover the length limit, the way back through
// encoding, cuts at a byte limit and the ASCII check.
struct DecodeCase {
    const char* Name;
    std::string Bytes;
    std::u32string Characters;
    bool Invalid;
};

constexpr char32_t Bad = ReplacementCharacter;

TEST(Utf8, each_maximal_ill_formed_part_is_one_replacement_character) {
    // A truncated but valid beginning counts as one part: F0 9F 98 before z gives one replacement.
    // E0 80 AF gives three, because 80 may not follow E0 and neither 80 nor AF can start a
    // character.
    const DecodeCase cases[] = {
        {"ascii", "abc", U"abc", false},
        {"two, three and four bytes", "\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80",
         U"\u00FC\u20AC\U0001F600", false},
        {"a zero byte is a character", std::string("a\0b", 3), std::u32string(U"a\0b", 3), false},
        {"a lone byte", "\xFF", {Bad}, true},
        {"a stray continuation", "a\x80z", {'a', Bad, 'z'}, true},
        {"cut short at the end", "a\xE2\x82", {'a', Bad}, true},
        {"cut short before ascii", "\xF0\x9F\x98z", {Bad, 'z'}, true},
        {"an overlong slash", "\xC0\xAF", {Bad, Bad}, true},
        {"an overlong three-byte form", "\xE0\x80\xAF", {Bad, Bad, Bad}, true},
        {"a surrogate", "\xED\xA0\x80", {Bad, Bad, Bad}, true},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", {Bad, Bad, Bad, Bad}, true},
        {"the largest", "\xF4\x8F\xBF\xBF", {0x10FFFF}, false},
        {"latin-1", "caf\xE9", {'c', 'a', 'f', Bad}, true},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.Name);
        bool invalid = false;
        EXPECT_EQ(DecodeUtf8(c.Bytes.data(), c.Bytes.size(), &invalid), c.Characters);
        EXPECT_EQ(invalid, c.Invalid);
    }
}

TEST(Utf8, decoding_stops_at_the_length_given) {
    const char bytes[] = "\xC3\xBC\xC3\xBC";
    // Three bytes hold one whole character, C3 BC, and a lone C3 whose continuation lies beyond
    // the length.
    EXPECT_EQ(DecodeUtf8(bytes, 3, nullptr), (std::u32string{0xFC, Bad}));
    EXPECT_EQ(DecodeUtf8(bytes, 0, nullptr), std::u32string());
}

TEST(Utf8, encoding_gives_back_what_was_decoded_and_mends_what_cannot_be_encoded) {
    const std::string text = "Grüße Привет 你好 \U0001F600";
    EXPECT_EQ(EncodeUtf8(DecodeUtf8(text.data(), text.size(), nullptr)), text);
    // A surrogate and a value above 10FFFF each come out as EF BF BD, the encoding of U+FFFD.
    EXPECT_EQ(EncodeUtf8({0xD800, 0x110000}), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(Utf8, a_cut_never_falls_inside_a_characters_sequence) {
    const struct {
        const char* Name;
        std::string Bytes;
        size_t Most;
        size_t Cut;
    } cases[] = {
        {"short enough", "ab", 5, 2},
        {"ascii", "abcdef", 3, 3},
        {"between two-byte characters", "\xC3\xA9\xC3\xA9", 2, 2},
        {"inside a two-byte character", "\xC3\xA9\xC3\xA9", 3, 2},
        {"inside a three-byte character", "a\xE4\xBD\xA0", 3, 1},
        {"inside a four-byte character", "a\xF0\x9F\x98\x80", 4, 1},
        {"stray continuations are cut as they come", "\x80\x80\x80\x80\x80", 4, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The cut backs up over continuation bytes, by three at most: limit 4 moves to 1 for five
        // stray ones.
        EXPECT_EQ(CutBetweenCharacters(c.Bytes.data(), c.Bytes.size(), c.Most), c.Cut);
    }
}

TEST(Utf8, only_bytes_below_0x80_are_ascii) {
    EXPECT_TRUE(IsAscii("plain \x7F", 7));
    EXPECT_FALSE(IsAscii("caf\xC3\xA9", 5));
    EXPECT_TRUE(IsAscii("caf\xC3\xA9", 3));
}

} // namespace
