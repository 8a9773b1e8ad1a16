// PNG output of GL readbacks for pictures people look at; the tests never read them back.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace pngwriter {

// Writes RGBA rows stored bottom-up (as glReadPixels returns them) as a top-down PNG.
bool writeBottomUp(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba);

}  // namespace pngwriter
