// The renderer on inputs it did not make: rotated phone clips, padded codecs, keyed clips with
// alpha, truncated and empty files, live streams, and the outputs a user can get wrong. Every
// check compares what comes out with what went in, on tiny generated clips.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <signal.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "tests/tools/ToolRunner.h"
#include "tools/render/ChildProcess.h"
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

// Saturated colours through 4:2:0 video and back.
constexpr int kCodecTolerance = 28;
// H.264 at the quality the tool and these clips use, for the generated inputs.
const std::vector<std::string> kH264 = {"-c:v", "libx264", "-preset", "veryfast", "-crf", "12", "-pix_fmt", "yuv420p"};

std::vector<RgbaImage> repeated(const RgbaImage& picture, int frames) {
    return std::vector<RgbaImage>(frames, picture);
}

std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

void writeFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Ogg pages carry a CRC over the page with the CRC field zeroed (polynomial 0x04C11DB7, no
// reflection).
std::uint32_t oggCrc(const std::string& page) {
    std::uint32_t crc = 0;
    for (unsigned char byte : page) {
        crc ^= static_cast<std::uint32_t>(byte) << 24;
        for (int i = 0; i < 8; ++i) crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// A Theora clip whose picture sits 4 pixels into its coded frame, as other encoders write them:
// ffprobe reports the picture size, the decoder delivers a wider frame.
bool writeOffsetTheora(const std::string& path, const RgbaImage& picture, int frames) {
    // Theora stores a repeated frame as an empty packet that decodes to nothing: a small dot
    // walking along the top edge keeps every frame a frame.
    std::vector<RgbaImage> clip = repeated(picture, frames);
    for (int f = 0; f < frames; ++f)
        for (int y = 2; y < 6; ++y)
            for (int x = 4 + 6 * f; x < 8 + 6 * f; ++x) clip[f].at(x, y)[1] = 255;
    if (!tooltest::encodeClip(path, clip, 10, {"-c:v", "libtheora", "-q:v", "9"})) return false;
    std::string bytes = readFile(path);
    const std::size_t header = bytes.find("\x80theora");
    const std::size_t page = bytes.rfind("OggS", header);
    if (header == std::string::npos || page == std::string::npos) return false;
    // Identification header: tag (7), version (3), frame size in macroblocks (2 + 2), picture
    // size (3 + 3), then the picture's x offset.
    bytes[header + 20] = 4;
    const unsigned char segments = static_cast<unsigned char>(bytes[page + 26]);
    std::size_t length = 27 + segments;
    for (unsigned i = 0; i < segments; ++i) length += static_cast<unsigned char>(bytes[page + 27 + i]);
    for (int i = 0; i < 4; ++i) bytes[page + 22 + i] = 0;
    const std::uint32_t crc = oggCrc(bytes.substr(page, length));
    for (int i = 0; i < 4; ++i) bytes[page + 22 + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
    writeFile(path, bytes);
    return true;
}

// Random noise frames: every frame costs about the same number of bytes, so cutting the file
// cuts frames.
std::vector<RgbaImage> noiseFrames(int width, int height, int frames) {
    std::vector<RgbaImage> out(frames);
    std::uint32_t state = 12345;
    for (RgbaImage& f : out) {
        f.resize(width, height);
        for (std::size_t i = 0; i < f.pixels.size(); ++i) {
            state = state * 1664525u + 1013904223u;
            f.pixels[i] = (i % 4 == 3) ? 255 : static_cast<std::uint8_t>(state >> 24);
        }
    }
    return out;
}

long framesIn(const std::string& path) {
    tooltest::ProbedVideo v;
    return tooltest::probeVideo(path, v) ? v.frames : -1;
}

// What the folder holds besides the given names: anything a render left behind.
std::vector<std::string> leftovers(const TempDir& dir, const std::vector<std::string>& expected) {
    std::vector<std::string> extra;
    for (const std::string& name : dir.list())
        if (std::find(expected.begin(), expected.end(), name) == expected.end()) extra.push_back(name);
    return extra;
}

}  // namespace

// Phone clips carry a quarter turn as metadata; ffmpeg turns the frames upright while decoding,
// so the frames are as tall as the probe says the clip is wide.
TEST(RenderInputs, IdentityRenderGivesTheInputBackUprightAndInColour) {
    struct Case {
        const char* name;
        int rotate;  // the container's rotate tag
        const char* output;
    };
    const Case cases[] = {
        {"plain to PNG", 0, "frames/"}, {"plain to H.264", 0, "out.mp4"}, {"rotate 90", 90, "frames/"},
        {"rotate 270", 270, "frames/"}, {"anamorphic", -1, "frames/"},  // stored half as wide, with a 2:1 sample aspect ratio
    };
    TempDir dir;
    const RgbaImage picture = tooltest::quadrantPicture(96, 64);
    const std::string plain = dir.file("plain.mp4");
    ASSERT_TRUE(tooltest::encodeClip(plain, repeated(picture, 4), 10, kH264));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string input = plain;
        RgbaImage expected = picture;
        if (c.rotate < 0) {
            input = dir.file("anamorphic.mp4");
            ASSERT_TRUE(
                tooltest::encodeClip(input, repeated(picture, 4), 10, with({"-vf", "scale=48:64,setsar=2"}, kH264)));
        } else if (c.rotate) {
            input = dir.file("rotate" + std::to_string(c.rotate) + ".mp4");
            ASSERT_TRUE(runFfmpeg({"-i", "file:" + plain, "-c", "copy", "-metadata:s:v:0",
                                   "rotate=" + std::to_string(c.rotate), "file:" + input}));
            // The display matrix ffmpeg derives from the tag, in its convention: positive degrees
            // turn the picture counter-clockwise for display.
            int status = 0;
            const std::string matrix =
                render::captureOutput({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                       "stream_side_data=rotation", "-of", "csv=p=0", "file:" + input},
                                      status);
            const int degrees = std::atoi(matrix.c_str());
            ASSERT_EQ(std::abs(degrees), 90) << matrix;
            expected = tooltest::turned(picture, degrees < 0);
        }
        const std::string out = dir.file(std::string(c.name) + "-" + c.output);
        tooltest::ToolResult r = runRenderTool(with({"-i", input, "-o", out}, kIdentity));
        ASSERT_EQ(r.exitCode, 0) << r.errorText;
        std::vector<RgbaImage> frames;
        if (out.back() == '/')
            frames = loadFrames(out + "frame");
        else
            ASSERT_TRUE(tooltest::decodeVideo(out, frames));
        ASSERT_EQ(frames.size(), 4u);
        for (const RgbaImage& f : frames) {
            ASSERT_EQ(f.width, expected.width);
            ASSERT_EQ(f.height, expected.height);
            EXPECT_LE(tooltest::quadrantCentreDifference(f, expected), kCodecTolerance);
        }
    }
}

// Theora codes whole macroblocks; a picture placed inside them makes the decoder deliver another
// size than the header states (here 4 columns wider). The output takes the size players show,
// the decoded one, instead of squeezing it into the stated size between black bars.
TEST(RenderInputs, PaddedTheoraArrivesAtItsDecodedSize) {
    TempDir dir;
    const RgbaImage picture = tooltest::quadrantPicture(214, 160);
    const std::string clip = dir.file("archive.ogv");
    ASSERT_TRUE(writeOffsetTheora(clip, picture, 5));
    tooltest::ToolResult r = runRenderTool(with({"-i", clip, "-o", dir.file("frames/")}, kIdentity));
    ASSERT_EQ(r.exitCode, 0) << r.errorText;
    const std::vector<RgbaImage> frames = loadFrames(dir.file("frames/frame"));
    ASSERT_EQ(frames.size(), 5u);
    for (const RgbaImage& f : frames) {
        ASSERT_EQ(f.width, 218);
        ASSERT_EQ(f.height, 160);
        // The picture sits right of the 4 columns the offset adds, with no bars above or below.
        RgbaImage inside;
        inside.resize(214, 160);
        for (int y = 0; y < 160; ++y)
            for (int x = 0; x < 214; ++x) std::copy_n(f.at(x + 4, y), 4, inside.at(x, y));
        EXPECT_LE(tooltest::quadrantCentreDifference(inside, picture), kCodecTolerance);
        for (int y : {0, 159}) EXPECT_GT(f.at(160, y)[0] + f.at(160, y)[1] + f.at(160, y)[2], 200) << "row " << y;
    }
}

// A keyed clip: transparent where the input was, opaque elsewhere, through each format that keeps
// alpha, with the input given as VP9 with alpha or as PNG stills.
TEST(RenderInputs, AlphaSurvivesFromInputToOutput) {
    struct Case {
        const char* input;   // "webm" or "png"
        const char* output;  // file name
    };
    const Case cases[] = {{"webm", "keyed.webm"}, {"png", "keyed.mov"}, {"webm", "frames/"}};
    TempDir dir;
    const RgbaImage picture = tooltest::quadrantPicture(96, 64, true);
    const std::string webm = dir.file("keyed in.webm");
    ASSERT_TRUE(tooltest::encodeClip(webm, repeated(picture, 3), 10,
                                     {"-c:v", "libvpx-vp9", "-pix_fmt", "yuva420p", "-crf", "10", "-b:v", "0"}));
    const std::string stills = dir.file("stills");
    ASSERT_EQ(::mkdir(stills.c_str(), 0755), 0);
    std::string error;
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(render::savePng(stills + "/s" + std::to_string(i) + ".png", picture, error)) << error;
    int hole[4];
    tooltest::quadrantHole(96, 64, hole);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.input) + " -> " + c.output);
        const std::string out = dir.file(std::string(c.input) + "-" + c.output);
        tooltest::ToolResult r = runRenderTool(with(
            {"-i", std::string(c.input) == "webm" ? webm : stills, "-o", out, "--set", "Background=Look Keep Alpha"},
            kIdentity));
        ASSERT_EQ(r.exitCode, 0) << r.errorText;
        std::vector<RgbaImage> frames;
        if (out.back() == '/')
            frames = loadFrames(out + "frame");
        else
            ASSERT_TRUE(tooltest::decodeVideo(out, frames));
        ASSERT_EQ(frames.size(), 3u);
        for (const RgbaImage& f : frames) {
            ASSERT_EQ(f.width, 96);
            // Colour and alpha of the three opaque quadrants as they went in, and the hole clear.
            EXPECT_LE(tooltest::quadrantCentreDifference(f, picture, true), kCodecTolerance);
            EXPECT_LE(f.at((hole[0] + hole[2]) / 2, (hole[1] + hole[3]) / 2)[3], 24);
            EXPECT_GE(f.at(hole[0] - 4, hole[1] - 4)[3], 230);
        }
    }
}

TEST(RenderInputs, OutputThatIsTheInputOrCannotBeWrittenIsRefusedBeforeDecoding) {
    TempDir dir;
    const std::string clip = dir.file("clip.mp4");
    ASSERT_TRUE(tooltest::encodeClip(clip, repeated(tooltest::quadrantPicture(64, 48), 3), 10, kH264));
    ASSERT_EQ(::link(clip.c_str(), dir.file("hard link.mp4").c_str()), 0);
    const std::string stills = dir.file("stills");
    ASSERT_EQ(::mkdir(stills.c_str(), 0755), 0);
    std::string error;
    ASSERT_TRUE(render::savePng(stills + "/a.png", tooltest::quadrantPicture(64, 48), error));
    const std::string before = readFile(clip);
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::string missing = dir.file("no such folder");
    const Case cases[] = {
        {{"-i", clip, "-o", clip}, messages::outputIsInput(clip)},
        {{"-i", clip, "-o", dir.path() + "/./clip.mp4"}, messages::outputIsInput(dir.path() + "/./clip.mp4")},
        {{"-i", clip, "-o", dir.file("hard link.mp4")}, messages::outputIsInput(dir.file("hard link.mp4"))},
        {{"-i", stills, "-o", stills + "/"}, messages::outputIsInput(stills + "/")},
        {{"-i", clip, "-o", missing + "/out.mp4"}, messages::outputFolderMissing(missing)},
        {{"-i", clip, "-o", missing + "/frames/"}, messages::outputFolderMissing(missing)},
        {{"-i", clip, "--contact-sheet", missing + "/sheet.png"}, messages::outputFolderMissing(missing)},
        {{"-i", dir.file("gone.mp4"), "-o", dir.file("out.mp4")}, messages::inputMissing(dir.file("gone.mp4"))},
    };
    for (const Case& c : cases) {
        tooltest::ToolResult r = runRenderTool(with(c.args, {"-q"}));
        EXPECT_EQ(r.exitCode, render::kExitFailed) << r.errorText;
        EXPECT_NE(r.errorText.find(c.message), std::string::npos) << r.errorText;
    }
    EXPECT_EQ(readFile(clip), before);
    EXPECT_EQ(leftovers(dir, {"clip.mp4", "hard link.mp4", "stills"}), std::vector<std::string>{});
    if (::geteuid() != 0) {  // root writes anywhere
        const std::string locked = dir.file("locked");
        ASSERT_EQ(::mkdir(locked.c_str(), 0555), 0);
        tooltest::ToolResult r = runRenderTool({"-i", clip, "-o", locked + "/out.mp4", "-q"});
        EXPECT_EQ(r.exitCode, render::kExitFailed);
        EXPECT_NE(r.errorText.find(messages::outputFolderNotWritable(locked, "")), std::string::npos) << r.errorText;
    }
}

// A render that fails leaves nothing behind: no empty video, no partial frames, no hidden file.
TEST(RenderInputs, FailedRendersRemoveWhatTheyMade) {
    TempDir dir;
    // A clip cut right after its header: it states its frames but holds none.
    const std::string full = dir.file("full.mp4");
    ASSERT_TRUE(tooltest::encodeClip(full, noiseFrames(64, 48, 8), 10, with(kH264, {"-movflags", "+faststart"})));
    const std::string bytes = readFile(full);
    const std::size_t mdat = bytes.find("mdat");
    ASSERT_NE(mdat, std::string::npos);
    writeFile(dir.file("empty.mp4"), bytes.substr(0, mdat + 4));
    tooltest::ToolResult empty =
        runRenderTool(with({"-i", dir.file("empty.mp4"), "-o", dir.file("out.mp4")}, kIdentity));
    EXPECT_EQ(empty.exitCode, render::kExitFailed) << empty.errorText;

    // PNG frames that cannot all be written: the third frame's name is taken by a folder.
    ASSERT_EQ(::mkdir(dir.file("frames").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.file("frames/frame_000003.png").c_str(), 0755), 0);
    tooltest::ToolResult blocked = runRenderTool(with({"-i", full, "-o", dir.file("frames/")}, kIdentity));
    EXPECT_EQ(blocked.exitCode, render::kExitFailed) << blocked.errorText;
    // And into a frames folder the tool made itself, then failing: the folder goes too.
    tooltest::ToolResult sheetless =
        runRenderTool(with({"-i", dir.file("empty.mp4"), "-o", dir.file("new frames/")}, kIdentity));
    EXPECT_EQ(sheetless.exitCode, render::kExitFailed);

    EXPECT_EQ(leftovers(dir, {"full.mp4", "empty.mp4", "frames"}), std::vector<std::string>{});
    EXPECT_EQ(tooltest::listFolder(dir.file("frames")), std::vector<std::string>{"frame_000003.png"});
}

// A truncated upload: the container states more frames than the data holds.
TEST(RenderInputs, ShortInputIsReportedAndFailsUnlessAllowed) {
    TempDir dir;
    const std::string full = dir.file("full.mp4");
    constexpr int kStated = 40;
    ASSERT_TRUE(tooltest::encodeClip(full, noiseFrames(64, 48, kStated), 10, with(kH264, {"-movflags", "+faststart"})));
    const std::string bytes = readFile(full);
    const std::string cut = dir.file("cut.mp4");
    writeFile(cut, bytes.substr(0, bytes.size() * 2 / 5));
    const long decodable = framesIn(cut);
    ASSERT_GT(decodable, 0);
    ASSERT_LT(decodable, kStated);

    tooltest::ToolResult refused = runRenderTool(with({"-i", cut, "-o", dir.file("out.mp4")}, kIdentity));
    EXPECT_EQ(refused.exitCode, render::kExitFailed);
    EXPECT_NE(refused.errorText.find(messages::inputEndedEarly(decodable, kStated)), std::string::npos)
        << refused.errorText;
    EXPECT_EQ(leftovers(dir, {"full.mp4", "cut.mp4"}), std::vector<std::string>{});

    tooltest::ToolResult allowed =
        runRenderTool(with({"-i", cut, "-o", dir.file("out.mp4"), "--allow-short"}, kIdentity));
    EXPECT_EQ(allowed.exitCode, render::kExitOk) << allowed.errorText;
    EXPECT_EQ(framesIn(dir.file("out.mp4")), decodable);

    // A whole clip is not short, whether its length is stated or estimated from the duration.
    const std::string mkv = dir.file("whole.mkv");
    ASSERT_TRUE(tooltest::encodeClip(mkv, noiseFrames(64, 48, 12), 10, kH264));
    for (const std::string& input : {full, mkv}) {
        tooltest::ToolResult whole = runRenderTool(with({"-i", input, "-o", dir.file("whole out.mp4")}, kIdentity));
        EXPECT_EQ(whole.exitCode, render::kExitOk) << input << ": " << whole.errorText;
    }
}

// Ctrl-C in a terminal signals the whole foreground group: the tool and, unless it shields them,
// its ffmpeg children. The frames rendered so far stay a playable file, said in one line.
TEST(RenderInputs, InterruptKeepsThePlayablePartQuietly) {
    TempDir dir;
    const std::string clip = dir.file("long.mp4");
    ASSERT_TRUE(tooltest::encodeClip(clip, repeated(tooltest::quadrantPicture(64, 48), 1500), 30, kH264));
    const std::string out = dir.file("out.mp4");
    tooltest::RunningTool tool(with({"-i", clip, "-o", out}, kIdentity));
    ASSERT_TRUE(tool.started());
    // The encoder writes its first bytes once it has a frame.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool encoding = false;
    while (!encoding && std::chrono::steady_clock::now() < deadline) {
        for (const std::string& name : dir.list()) {
            struct stat st;
            if (name != "long.mp4" && ::stat(dir.file(name).c_str(), &st) == 0 && st.st_size > 0) encoding = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(encoding);
    tool.signalGroup(SIGINT);
    tooltest::ToolResult r = tool.wait();
    EXPECT_EQ(r.exitCode, render::kExitInterrupted) << r.errorText;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.errorText, m, std::regex("interrupted after ([0-9]+) frames"))) << r.errorText;
    const long done = std::stol(m[1]);
    EXPECT_GE(done, 1);
    EXPECT_NE(r.errorText.find(messages::interrupted(done, out)), std::string::npos) << r.errorText;
    EXPECT_EQ(framesIn(out), done);
    // One line, no complaints from the children about the pipes.
    EXPECT_EQ(std::count(r.errorText.begin(), r.errorText.end(), '\n'), 1) << r.errorText;
    EXPECT_EQ(leftovers(dir, {"long.mp4", "out.mp4"}), std::vector<std::string>{});
}

// --size with another aspect ratio: bars, a cut or a stretch, never a silent distortion.
TEST(RenderInputs, FitLetterboxesCropsOrStretches) {
    TempDir dir;
    // 2:1 quadrants with a yellow stripe down the left edge, into a square.
    RgbaImage wide = tooltest::quadrantPicture(64, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 8; ++x) {
            std::uint8_t* p = wide.at(x, y);
            p[0] = 240, p[1] = 220, p[2] = 20;
        }
    const std::string clip = dir.file("wide.mp4");
    ASSERT_TRUE(
        tooltest::encodeClip(clip, repeated(wide, 2), 10, {"-c:v", "libx264", "-crf", "4", "-pix_fmt", "yuv444p"}));
    enum Colour { Black, Yellow, Red, Green, Blue, White };
    static const int rgb[6][3] = {{0, 0, 0},     {240, 220, 20}, {230, 40, 30},
                                  {40, 210, 60}, {30, 50, 220},  {235, 235, 235}};
    struct Probe {
        int x, y;
        Colour colour;
    };
    struct Case {
        const char* fit;  // nullptr: the default
        bool stills;      // the same picture as a folder of PNG files
        std::vector<Probe> probes;
    };
    const std::vector<Probe> letterbox = {{32, 4, Black}, {32, 60, Black}, {3, 24, Yellow},
                                          {20, 20, Red},  {48, 20, Green}, {48, 44, White}};
    const std::vector<Probe> crop = {{3, 4, Red}, {3, 60, Blue}, {60, 4, Green}, {60, 60, White}};
    const std::vector<Probe> stretch = {{3, 4, Yellow}, {3, 60, Yellow}, {20, 4, Red}, {60, 60, White}};
    const Case cases[] = {
        {nullptr, false, letterbox}, {"letterbox", false, letterbox}, {"crop", false, crop},
        {"stretch", false, stretch}, {nullptr, true, letterbox},      {"crop", true, crop},
    };
    const std::string stills = dir.file("stills");
    ASSERT_EQ(::mkdir(stills.c_str(), 0755), 0);
    std::string error;
    ASSERT_TRUE(render::savePng(stills + "/wide.png", wide, error)) << error;
    for (const Case& c : cases) {
        const std::string name = std::string(c.fit ? c.fit : "default") + (c.stills ? " stills" : "");
        SCOPED_TRACE(name);
        const std::string out = dir.file(name + "/");
        std::vector<std::string> args = {"-i", c.stills ? stills : clip, "-o", out, "--size", "64x64"};
        if (c.fit) args.insert(args.end(), {"--fit", c.fit});
        tooltest::ToolResult r = runRenderTool(with(args, kIdentity));
        ASSERT_EQ(r.exitCode, 0) << r.errorText;
        const std::vector<RgbaImage> frames = loadFrames(out + "frame");
        ASSERT_EQ(frames.size(), c.stills ? 1u : 2u);
        ASSERT_EQ(frames[0].width, 64);
        ASSERT_EQ(frames[0].height, 64);
        for (const Probe& p : c.probes) {
            const std::uint8_t* px = frames[0].at(p.x, p.y);
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_NEAR(px[ch], rgb[p.colour][ch], 40) << "at " << p.x << "," << p.y << " channel " << ch;
        }
    }
}

// --fps resamples: the duration stays, frames are duplicated or dropped.
TEST(RenderInputs, FpsResamplesAndKeepsTheDuration) {
    TempDir dir;
    const std::string clip = dir.file("ten.mp4");
    ASSERT_TRUE(tooltest::encodeClip(clip, noiseFrames(64, 48, 20), 10, kH264));  // 2 s
    for (int fps : {5, 25}) {
        SCOPED_TRACE(fps);
        const std::string out = dir.file("at" + std::to_string(fps) + ".mp4");
        tooltest::ToolResult r = runRenderTool(with({"-i", clip, "-o", out, "--fps", std::to_string(fps)}, kIdentity));
        ASSERT_EQ(r.exitCode, 0) << r.errorText;
        tooltest::ProbedVideo v;
        ASSERT_TRUE(tooltest::probeVideo(out, v));
        EXPECT_NEAR(v.frames, 2 * fps, 1);
        EXPECT_NEAR(v.duration, 2.0, 0.25);
    }
}

// A network stream read live, stopped by --frames.
TEST(RenderInputs, LiveStreamRendersTheFramesAsked) {
    TempDir dir;
    const std::string port = std::to_string(20000 + ::getpid() % 20000);
    const std::string url = "udp://127.0.0.1:" + port;
    // The sender runs until the test ends (its destructor stops it).
    render::ChildProcess sender;
    ASSERT_TRUE(tooltest::startStreamSender(sender, url, 60));
    tooltest::ToolResult r = runRenderTool(
        with({"-i", url, "-o", dir.file("live.mp4"), "--frames", "6", "--size", "64x48", "--fps", "25"}, kIdentity));
    sender.terminate();
    ASSERT_EQ(r.exitCode, 0) << r.errorText;
    EXPECT_EQ(framesIn(dir.file("live.mp4")), 6);
}

// Colours are one parameter to the user: listed once with a #RRGGBB default that can be set back.
TEST(RenderInputs, ColoursAreListedAndSetAsOneValue) {
    tooltest::ToolResult r = runRenderTool({"--list-params"});
    ASSERT_EQ(r.exitCode, 0);
    int status = 0;
    const std::string list = render::captureOutput({tooltest::renderToolPath(), "--list-params"}, status);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(list, m, std::regex("\"Main Color\"  color  default (#[0-9A-F]{6})"))) << list;
    EXPECT_EQ(list.find("\"Main Color_green\"  color green"), std::string::npos) << list;
    TempDir dir;
    for (const std::string& set : {"Main Color=" + m[1].str(), std::string("Main Color_green=0.5")}) {
        tooltest::ToolResult one = runRenderTool({"-o", dir.file("c.png"), "--frames", "1", "--size", "32x32", "--set",
                                                  "Colors=Custom", "--set", set, "-q"});
        EXPECT_EQ(one.exitCode, 0) << set << ": " << one.errorText;
    }
}
