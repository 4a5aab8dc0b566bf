// Reference pictures written with libpng's and libjpeg's full interfaces, which can make every
// kind of file the toolkit must read.
#include "PictureFiles.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

#include <jpeglib.h>
#include <png.h>

#include "Png.h"

namespace {

// The samples of one row in the kind's layout, packed as libpng takes them.
std::vector<png_byte> PackRow(int y, int width, const PngKind& kind, const PictureSource& source,
                              const std::map<uint32_t, int>& palette) {
    // The samples are gathered first as plain 0 to 255 numbers, or as palette indices, and only
    // then squeezed to the bit depth. The layout choice and the depth choice therefore stay
    // independent.
    std::vector<unsigned int> samples;
    for (int x = 0; x < width; ++x) {
        const Rgba colour = source(x, y);
        switch (kind.ColourType) {
        case PNG_COLOR_TYPE_PALETTE:
            // The key must be built exactly as WriteKindOfPng builds it, or at() throws. The
            // source must also return the same colour each time it is asked about a pixel, because
            // the palette was collected in an earlier pass.
            samples.push_back(static_cast<unsigned int>(palette.at(
                (colour.Red << 24) | (colour.Green << 16) | (colour.Blue << 8) | colour.Alpha)));
            break;
        case PNG_COLOR_TYPE_GRAY:
            samples.push_back(colour.Red);
            break;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            samples.insert(samples.end(), {colour.Red, colour.Alpha});
            break;
        case PNG_COLOR_TYPE_RGB:
            samples.insert(samples.end(), {colour.Red, colour.Green, colour.Blue});
            break;
        default:
            samples.insert(samples.end(), {colour.Red, colour.Green, colour.Blue, colour.Alpha});
            break;
        }
    }
    std::vector<png_byte> row;
    if (kind.BitDepth == 16) {
        // Writing the byte twice multiplies the sample by 257: 0x80 becomes 0x8080, which is
        // 32896. Both halves are equal, so byte order does not matter here.
        for (unsigned int sample : samples) {
            row.push_back(static_cast<png_byte>(sample));
            row.push_back(static_cast<png_byte>(sample));
        }
    } else if (kind.BitDepth == 8) {
        row.assign(samples.begin(), samples.end());
    } else {
        const int depth = kind.BitDepth;
        // Rounds up to whole bytes: ten samples of 1 bit need (10 + 7) / 8 = 2 bytes. The zero
        // fill matters, because the samples are ORed in and unused bits at the end stay 0.
        row.assign((samples.size() * static_cast<size_t>(depth) + 7) / 8, 0);
        for (size_t i = 0; i < samples.size(); ++i) {
            // A palette index is stored as it is; a grey level keeps its top bits.
            const unsigned int value =
                kind.ColourType == PNG_COLOR_TYPE_PALETTE ? samples[i] : samples[i] >> (8 - depth);
            const size_t bit = i * static_cast<size_t>(depth);
            // Samples fill each byte from its high bits down. At depth 2, grey 0xC0 becomes 3; as
            // sample 1 it starts at bit 2 and is shifted left by 8 - 2 - 2 = 4, giving 0x30. A
            // palette index must fit the depth, or it would spill into its neighbours.
            row[bit / 8] |= static_cast<png_byte>(value << (8 - depth - bit % 8));
        }
    }
    return row;
}

// The part libpng may jump out of; everything it changes belongs to the caller.
bool WritePngRows(png_structp png, png_infop info, FILE* file, int width, int height,
                  const PngKind* kind, const std::vector<png_color>* colours,
                  const std::vector<png_byte>* alphas, std::vector<png_bytep>* rows) {
    // A libpng error lands here a second time, with a nonzero value. The jump runs no destructors,
    // so this function must not gain local objects that own memory, such as vectors; the caller
    // passes them in by pointer instead.
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                 kind->BitDepth, kind->ColourType,
                 kind->Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (kind->ColourType == PNG_COLOR_TYPE_PALETTE) {
        // The alphas run parallel to the colours, entry by entry. An empty list means an opaque
        // palette, and then no transparency chunk is set.
        png_set_PLTE(png, info, colours->data(), static_cast<int>(colours->size()));
        if (!alphas->empty()) {
            png_set_tRNS(png, info, alphas->data(), static_cast<int>(alphas->size()), nullptr);
        }
    }
    // This writes the chunks that precede the pixels, so the header, palette and transparency must
    // all be set by now.
    png_write_info(png, info);
    // With Adam7, libpng goes over the rows several times, which is why the whole picture is
    // handed over at once and not row by row.
    png_write_image(png, rows->data());
    png_write_end(png, info);
    return true;
}

// A JPEG at quality 95 of components samples a pixel in the colour space: set up further by
// configure, each pixel's samples packed from the source's colour by pack.
template <typename Configure, typename Pack>
bool WriteJpegOfSpace(const std::string& path, int width, int height, const PictureSource& source,
                      int components, J_COLOR_SPACE space, Configure configure, Pack pack) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // The error handler must be in place before the compressor is created, since creation may
    // already report through it. The standard handler exits the program on a fatal error, so a
    // false result here comes only from opening or closing the file.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    info.in_color_space = space;
    // The defaults depend on the input colour space, so that is set first. They also reset
    // sampling and scan settings, so configure has to run after them and before compression
    // starts.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    configure(info);
    jpeg_start_compress(&info, TRUE);
    const size_t step = static_cast<size_t>(components);
    std::vector<JSAMPLE> row(static_cast<size_t>(width) * step);
    // jpeg_write_scanlines advances next_scanline, which serves as both the loop counter and the y
    // asked of the source. One row buffer is reused throughout.
    while (info.next_scanline < info.image_height) {
        const int y = static_cast<int>(info.next_scanline);
        for (int x = 0; x < width; ++x) {
            // Pixels lie side by side: with 3 components, pixel 2 starts at sample 6. pack must
            // write no more than that many samples.
            pack(source(x, y), &row[static_cast<size_t>(x) * step]);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    // Finishing writes out what libjpeg still buffers, so it must come before the file is closed.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(file) == 0;
}

} // namespace

// Works in three stages: collect the palette if the kind needs one, pack every row in memory, then
// open the file and let WritePngRows encode it. A palette kind needs a source with no more
// distinct colours than its depth can index, for instance 4 at depth 2; the same colour with two
// alphas counts twice.
bool WriteKindOfPng(const std::string& path, int width, int height, const PngKind& kind,
                    const PictureSource& source) {
    std::map<uint32_t, int> palette;
    std::vector<png_color> colours;
    std::vector<png_byte> alphas;
    bool translucent = false;
    if (kind.ColourType == PNG_COLOR_TYPE_PALETTE) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const Rgba c = source(x, y);
                const uint32_t key = (c.Red << 24) | (c.Green << 16) | (c.Blue << 8) | c.Alpha;
                // Only the first sight of a colour inserts it, and its index is the palette's size
                // before it is added: 0, then 1, and so on. Both lists must grow together here to
                // keep that index valid.
                if (palette.emplace(key, static_cast<int>(colours.size())).second) {
                    colours.push_back({static_cast<png_byte>(c.Red), static_cast<png_byte>(c.Green),
                                       static_cast<png_byte>(c.Blue)});
                    alphas.push_back(static_cast<png_byte>(c.Alpha));
                    translucent = translucent || c.Alpha != 255;
                }
            }
        }
        if (!translucent) {
            alphas.clear();
        }
    }
    std::vector<std::vector<png_byte>> packed;
    std::vector<png_bytep> rows;
    for (int y = 0; y < height; ++y) {
        packed.push_back(PackRow(y, width, kind, source, palette));
    }
    // libpng wants an array of row pointers. These point into packed, which must stay unchanged
    // until the write is over.
    for (auto& row : packed) {
        rows.push_back(row.data());
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    // With no error callbacks given, libpng's own handler jumps to the setjmp point in
    // WritePngRows.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    const bool written =
        WritePngRows(png, info, file, width, height, &kind, &colours, &alphas, &rows);
    png_destroy_write_struct(&png, &info);
    // fclose stands first so that the file is closed even when writing failed.
    return std::fclose(file) == 0 && written;
}

bool WritePngRgba(const std::string& path, int width, int height, const PictureSource& source) {
    return WriteKindOfPng(path, width, height, {"RGBA 8", PNG_COLOR_TYPE_RGBA, 8, false}, source);
}

// libjpeg's default for colour samples the first component at 2 by 2 and the others at 1 by 1;
// lowering the first to 1 by 1 makes all three equal. The source's alpha is ignored.
bool WriteJpeg(const std::string& path, int width, int height, const PictureSource& source,
               bool progressive, bool grey) {
    return WriteJpegOfSpace(
        path, width, height, source, grey ? 1 : 3, grey ? JCS_GRAYSCALE : JCS_RGB,
        [progressive](jpeg_compress_struct& info) {
            // Colour at full resolution, so that flat blocks keep their colours to their edges.
            info.comp_info[0].h_samp_factor = 1;
            info.comp_info[0].v_samp_factor = 1;
            if (progressive) {
                jpeg_simple_progression(&info);
            }
        },
        [grey](const Rgba& c, JSAMPLE* samples) {
            samples[0] = static_cast<JSAMPLE>(c.Red);
            // A grey row has one sample per pixel, so writing more would run into the next pixel
            // and, at the last one, past the buffer.
            if (!grey) {
                samples[1] = static_cast<JSAMPLE>(c.Green);
                samples[2] = static_cast<JSAMPLE>(c.Blue);
            }
        });
}

// The samples go in as they are, with nothing inverted here: 255 in all four fields means bare
// paper, and an alpha of 0 means full black ink.
bool WriteCmykJpeg(const std::string& path, int width, int height, const PictureSource& source) {
    return WriteJpegOfSpace(
        path, width, height, source, 4, JCS_CMYK, [](jpeg_compress_struct&) {},
        [](const Rgba& c, JSAMPLE* ink) {
            ink[0] = static_cast<JSAMPLE>(c.Red);
            ink[1] = static_cast<JSAMPLE>(c.Green);
            ink[2] = static_cast<JSAMPLE>(c.Blue);
            ink[3] = static_cast<JSAMPLE>(c.Alpha);
        });
}

bool ReadPngRgb(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgb) {
    png_image image;
    // libpng requires the structure to be zeroed, apart from the version, before reading begins.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        return false;
    }
    // The format must be chosen before the size is computed: a 10 by 4 picture then takes 10 * 3 *
    // 4 = 120 bytes.
    image.format = PNG_FORMAT_RGB;
    // With no background colour passed below, libpng blends translucent pixels onto what the
    // buffer holds, so the zero fill makes that black.
    rgb.assign(PNG_IMAGE_SIZE(image), 0);
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
}

// The result has the same length whatever size is claimed, so huge dimensions cost no memory here.
std::vector<uint8_t> PngHeaderOnly(uint32_t width, uint32_t height) {
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> header;
    PutBigEndian(header, width);
    PutBigEndian(header, height);
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8-bit RGBA, not interlaced
    PutChunk(out, "IHDR", header);
    // The start of the pixel data: an empty zlib stream.
    PutChunk(out, "IDAT", {0x78, 0x9c, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
    PutChunk(out, "IEND", {});
    return out;
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    // A failed open also leaves the stream in a failed state, so this one test covers that too.
    return static_cast<bool>(file);
}

// A file that cannot be opened gives an empty result, just as an empty file does.
std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}
