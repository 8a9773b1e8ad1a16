/*
 * Reads pictures into RGBA memory, turns and fits them, and writes PNG files. loadImage() takes in
 * the whole file, lets stb decode it and then applies the orientation found in the same bytes.
 * savePng() goes the other way and encodes in memory before it opens the file, so a picture that
 * cannot be encoded leaves an existing file as it was. File errors come back as false with a
 * reason text.
 */
#include "tools/render/ImageFiles.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tools/render/RenderMessages.h"

// The stb implementations stay private to this file so they never clash with another copy.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_NO_STDIO_WARNINGS
// Files are read and written here, with every call checked; stb only sees memory.
#define STBI_NO_STDIO
#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#endif
#include <stb_image.h>
#include <stb_image_write.h>
#include <stb_image_resize.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace render {

namespace {

bool readWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& reason) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    bytes.clear();
    std::uint8_t buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal interrupted the call before any data came; nothing is lost by asking again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Taken before close(), which may overwrite errno.
            reason = std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    ::close(fd);
    return true;
}

// Callback for stb's PNG writer: context is the vector that encodePng() passes, and the data goes
// on its end.
void appendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* p = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), p, p + size);
}

// Bounds-checked big- or little-endian reads inside [begin, end).
struct ByteView {
    const std::uint8_t* begin;
    std::size_t size;
    bool little;
    // Written as a subtraction because at + n could wrap around, while size - at cannot once at <=
    // size is known. With size 20, has(18, 2) holds and has(19, 2) does not.
    bool has(std::size_t at, std::size_t n) const { return at <= size && n <= size - at; }
    // u16() and u32() check nothing themselves; the caller makes sure of the range first. The
    // bytes 12 01 (hex) read as 0x0112 when little is set and as 0x1201 when not.
    unsigned u16(std::size_t at) const {
        return little ? begin[at] | begin[at + 1] << 8 : begin[at] << 8 | begin[at + 1];
    }
    std::uint32_t u32(std::size_t at) const {
        // Widened before shifting, so that a top byte of 0x80 or more is not shifted into the sign
        // of an int.
        const std::uint32_t a = begin[at], b = begin[at + 1], c = begin[at + 2], d = begin[at + 3];
        return little ? a | b << 8 | c << 16 | d << 24 : a << 24 | b << 16 | c << 8 | d;
    }
};

// The Orientation tag (0x0112, one SHORT) of IFD0 in a TIFF structure (the body of the Exif
// APP1 segment after "Exif\0\0").
int tiffOrientation(const std::uint8_t* tiff, std::size_t size) {
    // The fixed header takes 8 bytes: the byte order mark, the number 42 and the offset of IFD0.
    // This check covers the reads at 2 and 4 below.
    if (size < 8) return 1;
    ByteView v{tiff, size, false};
    if (tiff[0] == 'I' && tiff[1] == 'I')
        v.little = true;
    else if (!(tiff[0] == 'M' && tiff[1] == 'M'))
        return 1;
    if (v.u16(2) != 42) return 1;
    const std::size_t ifd = v.u32(4);
    if (!v.has(ifd, 2)) return 1;
    const unsigned entries = v.u16(ifd);
    for (unsigned i = 0; i < entries; ++i) {
        // Entries of 12 bytes follow the two-byte count: tag at 0, type at 2, count at 4, value at
        // 8. An entry count larger than the data ends the search at the next check.
        const std::size_t entry = ifd + 2 + static_cast<std::size_t>(i) * 12;
        if (!v.has(entry, 12)) return 1;
        if (v.u16(entry) != 0x0112) continue;
        // SHORT (type 3), count 1: the value sits in the first two bytes of the value field.
        if (v.u16(entry + 2) != 3 || v.u32(entry + 4) != 1) return 1;
        const unsigned value = v.u16(entry + 8);
        return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
    }
    return 1;
}

}  // namespace

int jpegExifOrientation(const std::uint8_t* data, std::size_t size) {
    // Files of other formats lack these two opening bytes and get 1, so loadImage() can call this
    // on whatever it decoded.
    if (!data || size < 4 || data[0] != 0xFF || data[1] != 0xD8) return 1;
    std::size_t at = 2;
    // Markers up to the first scan: the Exif segment, when there is one, comes before it.
    while (at + 4 <= size) {
        if (data[at] != 0xFF) return 1;
        const std::uint8_t marker = data[at + 1];
        if (marker == 0xFF) {  // fill byte
            // One byte only, so the next 0xFF is looked at as the possible start of the marker.
            ++at;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return 1;              // end of image, start of scan
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length field
            at += 2;
            continue;
        }
        const std::size_t length = static_cast<std::size_t>(data[at + 2]) << 8 | data[at + 3];
        // The length counts its own two bytes, so 2 is the least, and it must fit in what is left
        // from the length field on. A length of 16 means a body of 14 bytes and a step of 18 to
        // the next marker.
        if (length < 2 || length > size - (at + 2)) return 1;
        const std::uint8_t* body = data + at + 4;
        const std::size_t bodySize = length - 2;
        static const std::uint8_t kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
        // APP1 segments also carry other data such as XMP, so the signature decides; a segment
        // without it is skipped and the search goes on.
        if (marker == 0xE1 && bodySize >= 6 && std::memcmp(body, kExif, 6) == 0)
            return tiffOrientation(body + 6, bodySize - 6);
        at += 2 + length;
    }
    return 1;
}

// Goes over the output and looks up the stored pixel for each place, so every output pixel is
// filled exactly once.
RgbaImage orientImage(const RgbaImage& stored, int orientation) {
    if (orientation < 2 || orientation > 8 || stored.width <= 0 || stored.height <= 0) return stored;
    const int w = stored.width, h = stored.height;
    const bool swaps = orientation >= 5;
    RgbaImage out;
    out.resize(swaps ? h : w, swaps ? w : h);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            int sx = x, sy = y;
            switch (orientation) {
                case 2:
                    sx = w - 1 - x;
                    break;
                case 3:
                    sx = w - 1 - x;
                    sy = h - 1 - y;
                    break;
                case 4:
                    sy = h - 1 - y;
                    break;
                case 5:
                    sx = y;
                    sy = x;
                    break;
                // For a stored 3x2 picture the output is 2x3. Its top left pixel takes sx 0, sy 1,
                // the stored bottom left, as a clockwise quarter turn needs.
                case 6:
                    sx = y;
                    sy = h - 1 - x;
                    break;
                case 7:
                    sx = w - 1 - y;
                    sy = h - 1 - x;
                    break;
                // With the same 3x2 picture, the top left output pixel takes sx 2, sy 0, the
                // stored top right: the turn the other way.
                default:
                    sx = w - 1 - y;
                    sy = x;
                    break;  // 8
            }
            std::copy_n(stored.at(sx, sy), 4, out.at(x, y));
        }
    return out;
}

bool loadImage(const std::string& path, RgbaImage& image, std::string& error) {
    std::vector<std::uint8_t> bytes;
    std::string reason;
    if (!readWholeFile(path, bytes, reason)) {
        error = messages::cannotReadImage(path, reason);
        return false;
    }
    int w = 0, h = 0, channels = 0;
    // stb takes the length as an int, so larger files are turned away before the cast. The final 4
    // asks for RGBA whatever the file holds; channels only reports what was stored.
    stbi_uc* data = bytes.size() > static_cast<std::size_t>(INT32_MAX)
                        ? nullptr
                        : stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    if (!data) {
        const char* why = stbi_failure_reason();
        error = messages::cannotReadImage(path, why ? why : "not a picture");
        return false;
    }
    image.resize(w, h);
    std::memcpy(image.pixels.data(), data, image.pixels.size());
    stbi_image_free(data);
    // stb does not apply the EXIF orientation, so it is read from the file's bytes here.
    const int orientation = jpegExifOrientation(bytes.data(), bytes.size());
    if (orientation != 1) image = orientImage(image, orientation);
    return true;
}

bool encodePng(const RgbaImage& image, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    // bytes is already cleared, so a refused picture does not leave an earlier result behind.
    if (image.width <= 0 || image.height <= 0) return false;
    return stbi_write_png_to_func(appendBytes, &bytes, image.width, image.height, 4, image.pixels.data(),
                                  image.width * 4) != 0;
}

bool writeWholeFile(const std::string& path, const void* data, std::size_t size, std::string& reason) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    const auto* p = static_cast<const std::uint8_t*>(data);
    bool ok = true;
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that takes nothing without saying why is a full device all the same.
            reason = std::strerror(n < 0 ? errno : ENOSPC);
            ok = false;
            break;
        }
        // write() may take only part of the data; the loop goes on with the rest.
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    // Some file systems (network, quota) report what went wrong only here. A device without
    // fsync (a pipe, /dev/full's EINVAL) has nothing more to say.
    if (ok && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
        reason = std::strerror(errno);
        ok = false;
    }
    // close() runs even after a failure, so the descriptor is released, and testing ok keeps the
    // first reason. EINTR is not counted as a failure: on Linux the descriptor is gone by then.
    if (::close(fd) != 0 && ok && errno != EINTR) {
        reason = std::strerror(errno);
        ok = false;
    }
    return ok;
}

bool savePng(const std::string& path, const RgbaImage& image, std::string& error) {
    std::vector<std::uint8_t> bytes;
    if (!encodePng(image, bytes)) {
        error = messages::cannotWrite(path, "empty picture");
        return false;
    }
    std::string reason;
    if (!writeWholeFile(path, bytes.data(), bytes.size(), reason)) {
        error = messages::cannotWrite(path, reason);
        return false;
    }
    return true;
}

namespace {

RgbaImage resized(const RgbaImage& image, int width, int height) {
    RgbaImage out;
    out.resize(width, height);
    if (image.width == width && image.height == height) return image;
    // The zero strides mean tightly packed rows. Channel 3 is named as alpha with no premultiplied
    // flag, so colours are weighted by their alpha and transparent pixels do not bleed into the
    // edges. The linear colour space means values are blended as stored.
    stbir_resize_uint8_generic(image.pixels.data(), image.width, image.height, 0, out.pixels.data(), width, height, 0,
                               4, 3, 0, STBIR_EDGE_CLAMP, STBIR_FILTER_DEFAULT, STBIR_COLORSPACE_LINEAR, nullptr);
    return out;
}

}  // namespace

RgbaImage fitImage(const RgbaImage& image, int width, int height, Fit fit) {
    if (image.width <= 0 || image.height <= 0 || width <= 0 || height <= 0) return image;
    if (fit == Fit::Stretch) return resized(image, width, height);
    const double sx = static_cast<double>(width) / image.width, sy = static_cast<double>(height) / image.height;
    // 400x200 into 100x100 has the scales 0.25 and 0.5. Letterbox takes 0.25: 100x50 with dy 25.
    // Otherwise 0.5 gives 200x100 with dx -50, and the sides are cut off.
    const double s = fit == Fit::Letterbox ? std::min(sx, sy) : std::max(sx, sy);
    // At least one pixel: 1000x1 into 100x100 at scale 0.1 would round to a height of 0.
    const int w = std::max(1, static_cast<int>(std::lround(image.width * s)));
    const int h = std::max(1, static_cast<int>(std::lround(image.height * s)));
    const RgbaImage scaled = resized(image, w, h);
    RgbaImage out;
    out.resize(width, height);
    // Letterbox bars are opaque black, as ffmpeg pads video.
    for (std::size_t i = 3; i < out.pixels.size(); i += 4) out.pixels[i] = 255;
    const int dx = (width - w) / 2, dy = (height - h) / 2;  // negative when cropping
    for (int y = 0; y < height; ++y) {
        const int srcY = y - dy;
        if (srcY < 0 || srcY >= h) continue;
        for (int x = 0; x < width; ++x) {
            const int srcX = x - dx;
            // Alpha is copied along, so a transparent picture stays so inside the bars.
            if (srcX >= 0 && srcX < w) std::copy_n(scaled.at(srcX, srcY), 4, out.at(x, y));
        }
    }
    return out;
}

}  // namespace render
