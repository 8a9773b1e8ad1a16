// Pictures compared with reference PNGs kept in the source tree, within a
// tolerance on the largest and on the mean channel difference (RGBA, 0..255), so that a change a
// person would see fails while llvmpipe's rounding from one Mesa release to the next does not.
//
// With SENTRYLUME_UPDATE_GOLDENS=1 in the environment the picture becomes the new reference and
// the check passes. On a failure the picture and a difference image (the largest channel
// difference per pixel, amplified, over a dimmed copy of the reference) are written to
// golden-diff/ in the build directory, named after the reference file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace golden {

struct Tolerance {
    int maxChannel = 40;       // no channel of any pixel further off than this
    double meanChannel = 0.6;  // mean absolute difference over every channel of every pixel
};

// Compares a w x h RGBA picture, rows bottom-up as glReadPixels returns them, with the reference
// `name`.png, `name` being relative to the source root ("tests/golden/images/look-thermal").
// The failure message gives both differences and where the images were written.
::testing::AssertionResult matchesReference(const std::string& name, int width, int height,
                                            const std::vector<std::uint8_t>& rgbaBottomUp, Tolerance tolerance = {});

// Where references live and where failures are written.
std::string referencePath(const std::string& name);
std::string failurePath(const std::string& name, const char* suffix);

}  // namespace golden
