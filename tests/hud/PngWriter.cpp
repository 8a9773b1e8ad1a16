#include "tests/hud/PngWriter.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

namespace pngwriter {

bool writeBottomUp(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba)
{
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<std::size_t>(width) * height * 4)
        return false;
    // The last row in memory is the top of the picture: start there and walk upward.
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    const std::uint8_t* top = rgba.data() + stride * static_cast<std::size_t>(height - 1);
    return stbi_write_png(path.c_str(), width, height, 4, top, -static_cast<int>(stride)) != 0;
}

}  // namespace pngwriter
