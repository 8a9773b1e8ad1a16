/*
 * Checks a rendered picture against a stored PNG, or stores it as the new PNG in update mode. The
 * picture is first flipped to top-down rows, so everything written or compared afterwards shares
 * the PNG's row order. A missing reference or a different size fails before any pixel is compared;
 * otherwise one pass gathers the largest and the mean difference, and both must be within
 * tolerance. Failures leave their pictures in the build directory.
 */
#include "tests/support/GoldenImage.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace golden {
namespace {

// Only the exact value "1" turns updating on; unset, empty or "true" leaves the comparison
// running.
bool updating() {
    const char* v = std::getenv("SENTRYLUME_UPDATE_GOLDENS");
    return v && std::strcmp(v, "1") == 0;
}

// Output row y is copied from input row height - 1 - y, so with three rows, row 0 comes from row
// 2. The input must hold width * height * 4 bytes, which matchesReference checks before calling.
std::vector<std::uint8_t> topDown(int width, int height, const std::vector<std::uint8_t>& bottomUp) {
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> out(stride * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        std::memcpy(out.data() + stride * static_cast<std::size_t>(y),
                    bottomUp.data() + stride * static_cast<std::size_t>(height - 1 - y), stride);
    return out;
}

bool writePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba) {
    return stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4) != 0;
}

// The largest channel difference of each pixel, amplified four times, in red over a dimmed grey
// copy of the reference, so that small differences show and the picture stays recognisable.
std::vector<std::uint8_t> differenceImage(const std::vector<std::uint8_t>& reference,
                                          const std::vector<std::uint8_t>& actual) {
    std::vector<std::uint8_t> out(reference.size());
    // Both pictures must have the same size, as only the reference's length bounds the loop. Alpha
    // counts towards the difference as well.
    for (std::size_t i = 0; i + 3 < reference.size(); i += 4) {
        int most = 0;
        for (int c = 0; c < 4; ++c) most = std::max(most, std::abs(int(reference[i + c]) - int(actual[i + c])));
        // Dividing the sum of three channels by 12 gives a quarter of their average, so white
        // becomes 63. A difference of 10 there yields red 63 + 40 = 103 with green and blue halved
        // to 31, while an unchanged pixel stays plain grey.
        const int grey = (reference[i] + reference[i + 1] + reference[i + 2]) / 12;
        out[i] = static_cast<std::uint8_t>(std::min(255, grey + most * 4));
        out[i + 1] = static_cast<std::uint8_t>(most ? grey / 2 : grey);
        out[i + 2] = static_cast<std::uint8_t>(most ? grey / 2 : grey);
        out[i + 3] = 255;
    }
    return out;
}

}  // namespace

std::string referencePath(const std::string& name) { return std::string(SENTRYLUME_SOURCE_DIR) + "/" + name + ".png"; }

// Keeps only what follows the last slash, so "tests/golden/images/look-thermal" with ".diff.png"
// becomes golden-diff/look-thermal.diff.png. A name without a slash is kept whole, because npos +
// 1 wraps to 0.
std::string failurePath(const std::string& name, const char* suffix) {
    const std::string folder = std::string(SENTRYLUME_BINARY_DIR) + "/golden-diff";
    mkdir(folder.c_str(), 0777);  // already there is fine
    return folder + "/" + name.substr(name.rfind('/') + 1) + suffix;
}

::testing::AssertionResult matchesReference(const std::string& name, int width, int height,
                                            const std::vector<std::uint8_t>& rgbaBottomUp, Tolerance tolerance) {
    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    if (width <= 0 || height <= 0 || rgbaBottomUp.size() != bytes)
        return ::testing::AssertionFailure() << name << ": the picture has no pixels or the wrong size";
    const std::vector<std::uint8_t> actual = topDown(width, height, rgbaBottomUp);
    const std::string reference = referencePath(name);

    if (updating()) {
        if (!writePng(reference, width, height, actual))
            return ::testing::AssertionFailure() << name << ": cannot write " << reference;
        return ::testing::AssertionSuccess() << name << ": reference written";
    }

    int rw = 0, rh = 0, channels = 0;
    // Asking for four channels makes the decoder return RGBA whatever the file stores, so both
    // pictures have four bytes per pixel.
    stbi_uc* loaded = stbi_load(reference.c_str(), &rw, &rh, &channels, 4);
    const std::string actualPath = failurePath(name, ".actual.png");
    if (!loaded) {
        writePng(actualPath, width, height, actual);
        return ::testing::AssertionFailure() << name << ": no reference at " << reference
                                             << " (SENTRYLUME_UPDATE_GOLDENS=1 writes it); picture in " << actualPath;
    }
    const std::vector<std::uint8_t> expected(loaded, loaded + static_cast<std::size_t>(rw) * rh * 4);
    stbi_image_free(loaded);
    // The loop below indexes both pictures by the same byte count, so a size mismatch has to
    // return first.
    if (rw != width || rh != height) {
        writePng(actualPath, width, height, actual);
        return ::testing::AssertionFailure() << name << ": reference is " << rw << " x " << rh << ", picture " << width
                                             << " x " << height << "; picture in " << actualPath;
    }

    // The two measures catch different faults. In a 100 x 100 picture, one channel off by 41
    // breaks the default maximum of 40 although the mean is only about 0.001; every channel off by
    // 1 passes the maximum but breaks the mean limit of 0.6.
    int most = 0;
    double sum = 0.0;
    for (std::size_t i = 0; i < bytes; ++i) {
        const int d = std::abs(int(expected[i]) - int(actual[i]));
        most = std::max(most, d);
        sum += d;
    }
    const double mean = sum / static_cast<double>(bytes);
    std::ostringstream summary;
    summary << name << ": largest channel difference " << most << " (limit " << tolerance.maxChannel << "), mean "
            << mean << " (limit " << tolerance.meanChannel << ")";
    if (most <= tolerance.maxChannel && mean <= tolerance.meanChannel)
        return ::testing::AssertionSuccess() << summary.str();

    const std::string diffPath = failurePath(name, ".diff.png");
    writePng(actualPath, width, height, actual);
    writePng(diffPath, width, height, differenceImage(expected, actual));
    return ::testing::AssertionFailure() << summary.str() << "; picture in " << actualPath << ", difference in "
                                         << diffPath;
}

}  // namespace golden
