// UTF-8 without the C library's locale: a text's characters, each ill-formed sequence read as
// U+FFFD, and back. Not installed.
#ifndef QUILLBY_UTF8_H
#define QUILLBY_UTF8_H

#include <cstddef>
#include <string>

namespace quillby {

constexpr char32_t ReplacementCharacter = 0xFFFD;

// True when every byte is below 0x80, so that the text is the same in ASCII, Latin-1 and UTF-8.
bool IsAscii(const char* bytes, size_t length);

// The characters of the bytes. Each maximal part of an ill-formed sequence (a stray
// continuation byte, a sequence cut short, an overlong form, a surrogate, a value beyond
// U+10FFFF) gives one U+FFFD, and sets *invalid when invalid is not null; bytes after the part
// are read afresh. Reads no byte at or past length; a zero byte is the character U+0000.
std::u32string DecodeUtf8(const char* bytes, size_t length, bool* invalid);

// The longest length, at most most, that does not end inside a character's sequence: a cut
// there leaves whole characters. Ill-formed text is cut as it comes.
size_t CutBetweenCharacters(const char* bytes, size_t length, size_t most);

// The UTF-8 form of the characters; a surrogate or a value beyond U+10FFFF gives U+FFFD's.
std::string EncodeUtf8(const std::u32string& characters);

} // namespace quillby

#endif
