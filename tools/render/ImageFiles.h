// Image files for the renderer: still frames in (PNG, JPEG, BMP, TGA) and PNG out. Pictures here
// are top-down with straight alpha, as the files store them.
#pragma once
#include <string>

#include "tools/render/FfmpegCommands.h"
#include "tools/render/RgbaImage.h"

namespace render {

bool loadImage(const std::string& path, RgbaImage& image, std::string& error);
bool savePng(const std::string& path, const RgbaImage& image, std::string& error);
// The picture at the given size, fitted as ffmpeg fits video for --fit (row order kept).
RgbaImage fitImage(const RgbaImage& image, int width, int height, Fit fit);

}  // namespace render
