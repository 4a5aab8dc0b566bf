// Decoding PNG (libpng) and JPEG (libjpeg-turbo) files held in memory into premultiplied
// ARGB pixels, refusing what is not whole, not a picture or too large. Needs no display.
#include "Private.h"

#include "PictureData.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

#include <jerror.h>

namespace quillby {

namespace {

bool StartsWith(const unsigned char* bytes, size_t size, const char* magic, size_t length) {
    return size >= length && std::memcmp(bytes, magic, length) == 0;
}

// The colour scaled by the alpha, rounded to the nearest.
uint32_t Premultiplied(unsigned int red, unsigned int green, unsigned int blue,
                       unsigned int alpha) {
    const auto scale = [alpha](unsigned int value) { return (value * alpha + 127) / 255; };
    return (alpha << 24) | (scale(red) << 16) | (scale(green) << 8) | scale(blue);
}

// The problem with a picture of this size, or empty when it may be loaded.
std::string SizeProblem(unsigned long width, unsigned long height, size_t largestPixels) {
    const std::string size = std::to_string(width) + " x " + std::to_string(height) + " pixels";
    if (width == 0 || height == 0) {
        return "has no pixels (" + size + ")";
    }
    if (width > LargestPictureSide || height > LargestPictureSide) {
        return "is " + size + ", more than the " + std::to_string(LargestPictureSide) +
               " a picture may have on a side";
    }
    if (static_cast<unsigned long long>(width) * height > largestPixels) {
        return "is " + size + ", more than the " + std::to_string(largestPixels) +
               " pixels a picture may have in all";
    }
    return "";
}

// libpng reads from memory through this, and reports errors by jumping back to ReadPng.
struct PngSource {
    const unsigned char* Bytes;
    size_t Size;
    size_t Offset;
    char Message[200];
};

void ReadPngBytes(png_structp png, png_bytep out, png_size_t length) {
    PngSource* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (length > source->Size - source->Offset) {
        png_error(png, "the file ends too soon");
    }
    std::memcpy(out, source->Bytes + source->Offset, length);
    source->Offset += length;
}

[[noreturn]] void PngFail(png_structp png, png_const_charp message) {
    PngSource* source = static_cast<PngSource*>(png_get_error_ptr(png));
    std::snprintf(source->Message, sizeof source->Message, "%s", message);
    png_longjmp(png, 1);
}

void PngWarn(png_structp, png_const_charp) {}

// The part of the decoding that libpng may jump out of; everything it changes belongs to the
// caller. The samples are taken as they are stored, with no gamma correction, as browsers do.
bool ReadPng(png_structp png, png_infop info, size_t largestPixels, DecodedImage* image,
             std::vector<png_bytep>* rows, std::string* problem) {
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    png_read_info(png, info);
    *problem =
        SizeProblem(png_get_image_width(png, info), png_get_image_height(png, info), largestPixels);
    if (!problem->empty()) {
        return false;
    }
    // Palettes, grey, transparency, every bit depth and interlacing become 8-bit RGBA.
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const size_t width = png_get_image_width(png, info);
    const size_t height = png_get_image_height(png, info);
    if (png_get_rowbytes(png, info) != width * 4) {
        png_error(png, "unexpected row layout");
    }
    image->Argb.resize(width * height);
    rows->resize(height);
    for (size_t y = 0; y < height; ++y) {
        (*rows)[y] = reinterpret_cast<png_bytep>(&image->Argb[y * width]);
    }
    png_read_image(png, rows->data());
    png_read_end(png, nullptr);
    image->Width = static_cast<int>(width);
    image->Height = static_cast<int>(height);
    return true;
}

bool DecodePng(const unsigned char* bytes, size_t size, size_t largestPixels, DecodedImage& image,
               std::string& problem) {
    PngSource source = {bytes, size, 0, ""};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, PngFail, PngWarn);
    if (png == nullptr) {
        problem = "could not be read: out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows;
    problem.clear();
    bool read = false;
    if (info != nullptr) {
        png_set_read_fn(png, &source, ReadPngBytes);
        // The toolkit's own size limits, and their hint, speak for a picture too large:
        // libpng's width limit of a million pixels would call a longer one damaged.
        png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
        read = ReadPng(png, info, largestPixels, &image, &rows, &problem);
    }
    png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    if (!read) {
        if (problem.empty()) {
            problem = std::string("is a damaged or cut-short PNG picture (libpng: ") +
                      source.Message + ")";
        }
        return false;
    }
    // Each pixel's bytes, red, green, blue and alpha, become one premultiplied value.
    for (uint32_t& pixel : image.Argb) {
        unsigned char rgba[4];
        std::memcpy(rgba, &pixel, 4);
        pixel = Premultiplied(rgba[0], rgba[1], rgba[2], rgba[3]);
    }
    return true;
}

// libjpeg reports errors by calling error_exit, which must not return: it jumps back here.
struct JpegErrors {
    jpeg_error_mgr Manager;
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
};

[[noreturn]] void JpegFail(j_common_ptr info) {
    JpegErrors* errors = reinterpret_cast<JpegErrors*>(info->err);
    (*info->err->format_message)(info, errors->Message);
    std::longjmp(errors->Jump, 1);
}

// libjpeg only warns of data that ends early or is corrupt, and goes on with grey: such a file
// is refused like a damaged PNG. Other warnings are ignored.
void JpegWarn(j_common_ptr info, int level) {
    const int code = info->err->msg_code;
    if (level == -1 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER ||
                        code == JWRN_HUFF_BAD_CODE || code == JWRN_MUST_RESYNC)) {
        JpegFail(info);
    }
}

// A progressive JPEG may have any number of scans, each a pass over the whole image; a file of
// thousands of tiny scans takes minutes. libjpeg-turbo's own fuzzers stop at 500.
constexpr int MostJpegScans = 500;

void JpegProgress(j_common_ptr info) {
    if (info->is_decompressor) {
        const j_decompress_ptr decompress = reinterpret_cast<j_decompress_ptr>(info);
        if (decompress->input_scan_number > MostJpegScans) {
            JpegErrors* errors = reinterpret_cast<JpegErrors*>(info->err);
            std::snprintf(errors->Message, sizeof errors->Message, "more than %d scans",
                          MostJpegScans);
            std::longjmp(errors->Jump, 1);
        }
    }
}

// The part of the decoding that libjpeg may jump out of. Everything it changes lives in the
// caller, so that nothing here is left half-changed by the jump.
bool ReadJpeg(jpeg_decompress_struct* info, JpegErrors* errors, const unsigned char* bytes,
              size_t size, size_t largestPixels, DecodedImage* image, std::vector<JSAMPLE>* row,
              std::string* problem) {
    if (setjmp(errors->Jump) != 0) {
        if (problem->empty()) {
            *problem = std::string("is a damaged or cut-short JPEG picture (libjpeg: ") +
                       errors->Message + ")";
        }
        return false;
    }
    jpeg_create_decompress(info);
    jpeg_mem_src(info, bytes, static_cast<unsigned long>(size));
    jpeg_read_header(info, TRUE);
    *problem = SizeProblem(info->image_width, info->image_height, largestPixels);
    if (!problem->empty()) {
        return false;
    }
    const bool cmyk = info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK;
    info->out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(info);
    const size_t width = info->output_width;
    const size_t components = static_cast<size_t>(info->output_components);
    row->resize(width * components);
    image->Width = static_cast<int>(width);
    image->Height = static_cast<int>(info->output_height);
    image->Argb.resize(width * info->output_height);
    while (info->output_scanline < info->output_height) {
        uint32_t* out = &image->Argb[info->output_scanline * width];
        JSAMPROW rows[1] = {row->data()};
        jpeg_read_scanlines(info, rows, 1);
        for (size_t x = 0; x < width; ++x) {
            const JSAMPLE* pixel = &(*row)[x * components];
            if (cmyk) {
                // Adobe's CMYK JPEGs store the inks inverted.
                const unsigned int k = pixel[3];
                out[x] =
                    Premultiplied(pixel[0] * k / 255, pixel[1] * k / 255, pixel[2] * k / 255, 255);
            } else {
                out[x] = Premultiplied(pixel[0], pixel[1], pixel[2], 255);
            }
        }
    }
    jpeg_finish_decompress(info);
    return true;
}

bool DecodeJpeg(const unsigned char* bytes, size_t size, size_t largestPixels, DecodedImage& image,
                std::string& problem) {
    jpeg_decompress_struct info;
    JpegErrors errors;
    jpeg_progress_mgr progress;
    std::vector<JSAMPLE> row;
    std::memset(&info, 0, sizeof info);
    errors.Message[0] = '\0';
    info.err = jpeg_std_error(&errors.Manager);
    errors.Manager.error_exit = JpegFail;
    errors.Manager.emit_message = JpegWarn;
    progress.progress_monitor = JpegProgress;
    info.progress = &progress;
    problem.clear();
    const bool read = ReadJpeg(&info, &errors, bytes, size, largestPixels, &image, &row, &problem);
    jpeg_destroy_decompress(&info);
    return read;
}

} // namespace

bool DecodePicture(const unsigned char* bytes, size_t size, size_t largestPixels,
                   DecodedImage& image, std::string& problem) {
    image = DecodedImage();
    bool decoded = false;
    if (size == 0) {
        problem = "is empty";
    } else if (StartsWith(bytes, size, "\x89PNG\r\n\x1a\n", 8)) {
        decoded = DecodePng(bytes, size, largestPixels, image, problem);
    } else if (StartsWith(bytes, size, "\xff\xd8\xff", 3)) {
        decoded = DecodeJpeg(bytes, size, largestPixels, image, problem);
    } else if (StartsWith(bytes, size, "GIF8", 4)) {
        problem = "is a GIF picture, and Quillby loads PNG and JPEG: save it as PNG";
    } else if (StartsWith(bytes, size, "BM", 2) && size >= 18 && bytes[15] == 0 && bytes[16] == 0 &&
               bytes[17] == 0 && bytes[14] >= 12) {
        problem = "is a BMP picture, and Quillby loads PNG and JPEG: save it as PNG";
    } else if (size >= 12 && StartsWith(bytes, size, "RIFF", 4) &&
               std::memcmp(bytes + 8, "WEBP", 4) == 0) {
        problem = "is a WebP picture, and Quillby loads PNG and JPEG: save it as PNG";
    } else {
        problem = "is not a PNG or JPEG picture";
    }
    if (!decoded) {
        image = DecodedImage();
    }
    return decoded;
}

} // namespace quillby
