// Image files for the renderer: still frames in (PNG, JPEG, BMP, TGA) and PNG out. Pictures here
// are top-down with straight alpha, as the files store them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/render/FfmpegCommands.h"
#include "tools/render/RgbaImage.h"

namespace render {

// A JPEG is turned upright as its EXIF orientation says, as photo viewers show it.
bool loadImage(const std::string& path, RgbaImage& image, std::string& error);
// Every write, the flush to the disk and the close are checked: a full disk is an error naming
// the path and the cause, never a short file reported as written. A failed write leaves the
// (truncated) file for the caller to remove.
bool savePng(const std::string& path, const RgbaImage& image, std::string& error);
// The PNG file's bytes; false for an empty picture.
bool encodePng(const RgbaImage& image, std::vector<std::uint8_t>& bytes);
// Creates or truncates path and writes size bytes; false with reason set to the system's word
// for what failed (e.g. "No space left on device").
bool writeWholeFile(const std::string& path, const void* data, std::size_t size, std::string& reason);

// The EXIF orientation (1..8) of a JPEG file's bytes; 1 when there is none or the tag is
// malformed. Reads only inside the buffer, whatever the bytes.
int jpegExifOrientation(const std::uint8_t* data, std::size_t size);
// The stored picture as a viewer shows it for an EXIF orientation: 2 mirrored, 3 half turn,
// 4 flipped, 5 transposed, 6 quarter turn clockwise, 7 transverse, 8 quarter turn
// counter-clockwise; 1 and anything else unchanged. 5 to 8 swap width and height.
RgbaImage orientImage(const RgbaImage& stored, int orientation);
// The picture at the given size, fitted as ffmpeg fits video for --fit (row order kept).
RgbaImage fitImage(const RgbaImage& image, int width, int height, Fit fit);

}  // namespace render
