// The renderer's files: outputs on a disk that fills up, a frames folder rendered into twice, and
// image folders as people make them (numbered without leading zeros, photos turned by their
// EXIF tag, pictures of several sizes).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>

#include "tests/tools/ToolRunner.h"
#include "tools/render/ChildProcess.h"
#include "tools/render/FrameSource.h"
#include "tools/render/ImageFiles.h"
#include "tools/render/RenderJob.h"
#include "tools/render/RenderMessages.h"

using render::RgbaImage;
using tooltest::kIdentity;
using tooltest::loadFrames;
using tooltest::runFfmpeg;
using tooltest::runRenderTool;
using tooltest::TempDir;
using tooltest::with;
namespace messages = render::messages;

namespace {

// Saturated colours through JPEG's 4:2:0 and back.
constexpr int kJpegTolerance = 28;

std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

void writeFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

RgbaImage solid(int width, int height, std::uint8_t grey) {
    RgbaImage image;
    image.resize(width, height);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = i % 4 == 3 ? 255 : grey;
    return image;
}

RgbaImage mirrored(const RgbaImage& image) {
    RgbaImage out = image;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) std::copy_n(image.at(image.width - 1 - x, y), 4, out.at(x, y));
    return out;
}

// What a camera stores for a picture that viewers show as `shown` when the file says
// `orientation`: the display transform undone (EXIF 2.3, tag 0x0112).
RgbaImage storedFor(const RgbaImage& shown, int orientation) {
    using tooltest::turned;
    switch (orientation) {
        case 2:
            return mirrored(shown);
        case 3:
            return turned(turned(shown, true), true);
        case 4:
            return mirrored(turned(turned(shown, true), true));
        case 5:
            return mirrored(turned(shown, true));  // transposed
        case 6:
            return turned(shown, false);  // shown after a clockwise quarter turn
        case 7:
            return mirrored(turned(shown, false));  // transverse
        case 8:
            return turned(shown, true);
        default:
            return shown;
    }
}

// An APP1 Exif segment holding only IFD0's Orientation, in either byte order.
std::string exifSegment(int orientation, bool littleEndian) {
    const auto u16 = [&](unsigned v) {
        return littleEndian ? std::string{char(v & 0xFF), char(v >> 8)} : std::string{char(v >> 8), char(v & 0xFF)};
    };
    const auto u32 = [&](std::uint32_t v) {
        return littleEndian ? u16(v & 0xFFFF) + u16(v >> 16) : u16(v >> 16) + u16(v & 0xFFFF);
    };
    std::string tiff = std::string(littleEndian ? "II" : "MM") + u16(42) + u32(8);
    tiff += u16(1);                                                               // one entry
    tiff += u16(0x0112) + u16(3) + u32(1) + u16(unsigned(orientation)) + u16(0);  // SHORT, padded
    tiff += u32(0);                                                               // no next IFD
    const std::string body = std::string("Exif\0\0", 6) + tiff;
    const std::size_t length = body.size() + 2;  // the segment length is always big-endian
    return std::string("\xFF\xE1", 2) + char(length >> 8) + char(length & 0xFF) + body;
}

// The JPEG ffmpeg makes of a picture, with an Exif orientation put right after the start marker.
bool writeJpeg(const std::string& path, const RgbaImage& stored, int orientation, bool littleEndian) {
    std::string error;
    const std::string png = path + ".source.png";
    if (!render::savePng(png, stored, error) || !runFfmpeg({"-i", png, "-q:v", "2", "-frames:v", "1", path}))
        return false;
    std::remove(png.c_str());
    std::string bytes = readFile(path);
    if (bytes.size() < 2 || bytes.compare(0, 2, "\xFF\xD8") != 0) return false;
    if (orientation > 0) bytes.insert(2, exifSegment(orientation, littleEndian));
    writeFile(path, bytes);
    return true;
}

// A tmpfs of a few kilobytes mounted on a fresh folder, unmounted at the end; only root may
// mount one, elsewhere mounted() is false.
class TinyDisk {
public:
    TinyDisk() : path_(dir_.file("disk")) {
        ::mkdir(path_.c_str(), 0755);
        mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=8k") == 0;
    }
    ~TinyDisk() {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    std::vector<std::string> list() const { return tooltest::listFolder(path_); }

private:
    TempDir dir_;
    std::string path_;
    bool mounted_ = false;
};

const std::string kNoSpace = std::strerror(ENOSPC);

}  // namespace

// The disk fills up during the render: every output kind fails with the name the user gave and
// the cause, exits non-zero, and leaves the disk as it found it (an earlier output untouched).
TEST(RenderFiles, FullDiskFailsAndLeavesNothing) {
    TinyDisk disk;
    if (!disk.mounted())
        GTEST_SKIP() << "mounting a tmpfs needs root; WriteErrorsNameTheFileAndTheCause covers the write checks";
    TempDir dir;
    // Noise: neither the PNG frames nor the encoded video fit in a few kilobytes.
    const std::string clip = dir.file("noise.mp4");
    ASSERT_TRUE(runFfmpeg({"-f", "lavfi", "-i", "testsrc2=s=128x96:r=10:d=1,noise=alls=100:allf=t", "-c:v", "libx264",
                           "-pix_fmt", "yuv420p", clip}));
    writeFile(disk.file("earlier.mp4"), "an earlier render");
    struct Case {
        std::vector<std::string> args;
        std::string message;  // the start of the error line
    };
    const Case cases[] = {
        {{"-o", disk.file("earlier.mp4")}, messages::encoderFailed(disk.file("earlier.mp4"), "")},
        {{"-o", disk.file("frames/")}, messages::cannotWrite(disk.file("frames/frame_000001.png"), kNoSpace)},
        {{"-o", disk.file("shot.png")}, messages::cannotWrite(disk.file("shot_000001.png"), kNoSpace)},
        {{"--frames", "2", "--contact-sheet", disk.file("sheet.png")},
         messages::cannotWrite(disk.file("sheet.png"), kNoSpace)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const tooltest::ToolResult r = runRenderTool(with(with({"-i", clip}, c.args), kIdentity));
        EXPECT_EQ(r.exitCode, render::kExitFailed) << r.errorText;
        EXPECT_NE(r.errorText.find(c.message), std::string::npos) << r.errorText;
        EXPECT_NE(r.errorText.find(kNoSpace), std::string::npos) << r.errorText;
        EXPECT_EQ(r.errorText.find(".partial"), std::string::npos) << "names the hidden file: " << r.errorText;
        EXPECT_EQ(r.errorText.find("wrote"), std::string::npos) << r.errorText;
        EXPECT_EQ(disk.list(), std::vector<std::string>{"earlier.mp4"});
    }
    EXPECT_EQ(readFile(disk.file("earlier.mp4")), "an earlier render");
}

// Without a disk to fill: a device that is always full, behind the same write path.
TEST(RenderFiles, WriteErrorsNameTheFileAndTheCause) {
    std::string error;
    EXPECT_FALSE(render::savePng("/dev/full", solid(8, 8, 100), error));
    EXPECT_EQ(error, messages::cannotWrite("/dev/full", kNoSpace));
    std::string reason;
    EXPECT_FALSE(render::writeWholeFile("/dev/full", "x", 1, reason));
    EXPECT_EQ(reason, kNoSpace);
    TempDir dir;
    EXPECT_FALSE(render::savePng(dir.file("no such folder/a.png"), solid(8, 8, 100), error));
    EXPECT_EQ(error, messages::cannotWrite(dir.file("no such folder/a.png"), std::strerror(ENOENT)));
}

// Rendering into the same frames folder (or "name.png" sequence) again: afterwards it holds this
// render's frames only, and files of other names stay. A render that fails leaves the earlier
// frames as they were.
TEST(RenderFiles, FramesFolderHoldsOnlyTheLatestRender) {
    TempDir dir;
    const std::string clip = dir.file("clip.mp4"), other = dir.file("other.mp4");
    for (const auto& [path, source] :
         {std::pair{clip, "testsrc2=s=64x48:r=10:d=1"}, {other, "color=c=red:s=64x48:r=10:d=1"}})
        ASSERT_TRUE(runFfmpeg({"-f", "lavfi", "-i", source, "-c:v", "libx264", "-pix_fmt", "yuv420p", path}));
    struct Case {
        std::string target;  // what -o says
        std::string folder;  // where the frames go
        std::string prefix;  // their names before the number
    };
    const Case cases[] = {{dir.file("frames/"), dir.file("frames"), "frame"},
                          {dir.file("seq/shot.png"), dir.file("seq"), "shot"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        ::mkdir(c.folder.c_str(), 0755);
        const auto name = [&](int n) {
            char number[24];
            std::snprintf(number, sizeof number, "_%06d.png", n);
            return c.prefix + number;
        };
        // Names a user may keep beside the frames: not of the tool's own pattern.
        const std::vector<std::string> others = {"notes.txt", c.prefix + "_0000009.png", c.prefix + "_7.png",
                                                 "x" + name(8)};
        for (const std::string& o : others) writeFile(c.folder + "/" + o, "kept");
        ASSERT_EQ(runRenderTool(with({"-i", clip, "-o", c.target, "--frames", "8"}, kIdentity)).exitCode, 0);
        ASSERT_EQ(runRenderTool(with({"-i", clip, "-o", c.target, "--frames", "3"}, kIdentity)).exitCode, 0);
        std::vector<std::string> expected = others;
        for (int n = 1; n <= 3; ++n) expected.push_back(name(n));
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(tooltest::listFolder(c.folder), expected);
        for (const std::string& o : others) EXPECT_EQ(readFile(c.folder + "/" + o), "kept");

        // A longer render that cannot finish (a folder where its 5th frame goes).
        const std::string before = readFile(c.folder + "/" + name(1));
        ASSERT_EQ(::mkdir((c.folder + "/" + name(5)).c_str(), 0755), 0);
        const tooltest::ToolResult blocked =
            runRenderTool(with({"-i", other, "-o", c.target, "--frames", "6"}, kIdentity));
        EXPECT_EQ(blocked.exitCode, render::kExitFailed);
        EXPECT_NE(blocked.errorText.find(messages::cannotWrite(c.folder + "/" + name(5), std::strerror(EISDIR))),
                  std::string::npos)
            << blocked.errorText;
        expected.push_back(name(5));
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(tooltest::listFolder(c.folder), expected);
        EXPECT_EQ(readFile(c.folder + "/" + name(1)), before);
    }
}

// frame_2 comes before frame_10, every picture is fitted to the output size whatever its own,
// and nothing is refused for its size.
TEST(RenderFiles, ImageFolderInNumberOrderAndAnySize) {
    TempDir dir;
    const std::string stills = dir.file("stills");
    ASSERT_EQ(::mkdir(stills.c_str(), 0755), 0);
    constexpr int kCount = 12;
    const auto grey = [](int n) { return static_cast<std::uint8_t>(20 * n); };
    for (int n = 1; n <= kCount; ++n) {
        // Two of them in other sizes, one of those portrait.
        const int w = n == 7 ? 32 : n == 11 ? 48 : 64, h = n == 7 ? 24 : n == 11 ? 64 : 48;
        std::string error;
        ASSERT_TRUE(render::savePng(stills + "/frame_" + std::to_string(n) + ".png", solid(w, h, grey(n)), error));
    }
    struct Case {
        std::vector<std::string> args;
        int width, height;
    };
    const Case cases[] = {
        {{}, 64, 48},  // the first picture's size
        {{"--size", "80x60"}, 80, 60},
        {{"--size", "40x40", "--fit", "crop"}, 40, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        TempDir out;
        const tooltest::ToolResult r =
            runRenderTool(with(with({"-i", stills, "-o", out.file("f/")}, c.args), kIdentity));
        ASSERT_EQ(r.exitCode, 0) << r.errorText;
        const std::vector<RgbaImage> frames = loadFrames(out.file("f/frame"));
        ASSERT_EQ(frames.size(), static_cast<std::size_t>(kCount));
        for (int n = 1; n <= kCount; ++n) {
            const RgbaImage& f = frames[static_cast<std::size_t>(n - 1)];
            ASSERT_EQ(f.width, c.width);
            ASSERT_EQ(f.height, c.height);
            EXPECT_NEAR(f.at(c.width / 2, c.height / 2)[0], grey(n), 2) << "frame " << n;
        }
    }
}

// Phone photos: the pixels stored sideways, the EXIF tag saying how to turn them. Each of the
// eight orientations (both byte orders) comes out as a viewer shows it.
TEST(RenderFiles, JpegExifOrientationIsHonoured) {
    TempDir dir;
    const std::string stills = dir.file("stills");
    ASSERT_EQ(::mkdir(stills.c_str(), 0755), 0);
    const RgbaImage shown = tooltest::quadrantPicture(64, 48);
    for (int o = 1; o <= 8; ++o)
        ASSERT_TRUE(writeJpeg(stills + "/photo" + std::to_string(o) + ".jpg", storedFor(shown, o), o, o % 2 == 0));
    const tooltest::ToolResult r = runRenderTool(with({"-i", stills, "-o", dir.file("f/")}, kIdentity));
    ASSERT_EQ(r.exitCode, 0) << r.errorText;
    const std::vector<RgbaImage> frames = loadFrames(dir.file("f/frame"));
    ASSERT_EQ(frames.size(), 8u);
    for (int o = 1; o <= 8; ++o) {
        const RgbaImage& f = frames[static_cast<std::size_t>(o - 1)];
        ASSERT_EQ(f.width, 64);
        EXPECT_LE(tooltest::quadrantCentreDifference(f, shown), kJpegTolerance) << "orientation " << o;
    }
}

// The orientation reader takes any bytes: cut short anywhere, flipped bits, lengths that point
// outside. It answers 1..8 and reads nothing outside the buffer (the buffers are exact-size heap
// copies, so a sanitizer build or valgrind sees any stray read).
TEST(RenderFiles, ExifOrientationReaderSurvivesDamagedFiles) {
    TempDir dir;
    ASSERT_TRUE(writeJpeg(dir.file("p.jpg"), tooltest::quadrantPicture(16, 16), 6, false));
    const std::string good = readFile(dir.file("p.jpg"));
    const auto orientation = [](const std::string& bytes) {
        const std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
        return render::jpegExifOrientation(copy.data(), copy.size());
    };
    EXPECT_EQ(orientation(good), 6);
    EXPECT_EQ(orientation(std::string("ÿØ", 2) + good.substr(2 + exifSegment(6, false).size())), 1);
    for (std::size_t cut = 0; cut < 64 && cut < good.size(); ++cut) {
        const int o = orientation(good.substr(0, cut));
        EXPECT_TRUE(o >= 1 && o <= 8);
    }
    std::mt19937 random(7);
    for (int trial = 0; trial < 2000; ++trial) {
        std::string damaged = good.substr(0, 64);
        for (int flips = 0; flips < 3; ++flips) damaged[random() % damaged.size()] = static_cast<char>(random());
        const int o = orientation(damaged);
        EXPECT_TRUE(o >= 1 && o <= 8);
    }
    EXPECT_EQ(render::jpegExifOrientation(nullptr, 0), 1);
}
