// Writes 24-bit RGB images as PNG files, with no library: stored (uncompressed) deflate blocks.
#ifndef QUILLBY_TESTS_PNG_H
#define QUILLBY_TESTS_PNG_H

#include <cstdint>
#include <string>
#include <vector>

// pixels holds width × height values 0xRRGGBB, row by row. Returns false if the file could not
// be written.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels);

// Appends a big-endian 32-bit value, and a whole chunk (length, type, data, CRC), to PNG bytes.
void PutBigEndian(std::vector<uint8_t>& out, uint32_t value);
void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data);

#endif
