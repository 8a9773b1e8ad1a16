#include "tools/render/FrameSink.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tools/render/EmergencyStop.h"
#include "tools/render/ImageFiles.h"
#include "tools/render/RenderMessages.h"

namespace render {

std::string parentFolder(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    const std::size_t slash = p.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : p.substr(0, slash);
}

namespace {

std::string hiddenSibling(const std::string& path, const std::string& tag) {
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string ext = extensionOf(name);
    const std::string stem = name.substr(0, name.size() - ext.size());
    // The extension stays last: ffmpeg picks the container from it.
    return folder + "." + stem + "." + tag + "-" + std::to_string(::getpid()) + ext;
}

}  // namespace

bool saveFileAtomically(const std::string& path, const void* data, std::size_t size, std::string& error) {
    const std::string temporary = hiddenSibling(path, "partial");
    const emergency::RememberedFile remembered(temporary);
    std::string reason;
    if (!writeWholeFile(temporary, data, size, reason)) {
        error = messages::cannotWrite(path, reason);
        ::unlink(temporary.c_str());
        return false;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = messages::cannotWrite(path, std::strerror(errno));
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool savePngAtomically(const std::string& path, const RgbaImage& topDown, std::string& error) {
    std::vector<std::uint8_t> bytes;
    if (!encodePng(topDown, bytes)) {
        error = messages::cannotWrite(path, "empty picture");
        return false;
    }
    return saveFileAtomically(path, bytes.data(), bytes.size(), error);
}

VideoFileSink::~VideoFileSink() {
    if (encoder_.running()) encoder_.finish();
    if (!temporary_.empty()) std::remove(temporary_.c_str());
    if (log_ >= 0) ::close(log_);
    emergency::forgetFile(temporary_);
}

std::string VideoFileSink::encoderLog() const {
    if (log_ < 0) return {};
    std::string text;
    char buffer[4096];
    for (off_t at = 0; text.size() < (1u << 16);) {
        const ssize_t n = ::pread(log_, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        at += n;
    }
    // The user never sees the hidden name: ffmpeg's "file:" prefix first, then the bare name.
    for (const std::string& hidden : {"file:" + temporary_, temporary_}) {
        if (temporary_.empty()) break;
        for (std::size_t at = text.find(hidden); at != std::string::npos; at = text.find(hidden, at + path_.size()))
            text.replace(at, hidden.size(), path_);
    }
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (!line.empty()) lines.push_back(line);
        start = end + 1;
    }
    constexpr std::size_t kShownLines = 4;
    std::string joined;
    for (std::size_t i = lines.size() > kShownLines ? lines.size() - kShownLines : 0; i < lines.size(); ++i)
        joined += (joined.empty() ? "" : "; ") + lines[i];
    return joined;
}

bool VideoFileSink::failWithLog(int status, std::string& error) {
    const std::string log = encoderLog();
    // Messages about the input (a damaged audio packet) are not failures; a line that names the
    // output or gives a cause only writing has is.
    bool writeFailed = log.find(path_) != std::string::npos;
    for (int cause : {ENOSPC, EDQUOT, EFBIG, EIO, EROFS})
        writeFailed = writeFailed || log.find(std::strerror(cause)) != std::string::npos;
    if (status == 0 && !writeFailed) {
        // Passed on as ffmpeg's own lines used to be, reworded.
        if (!log.empty()) std::fprintf(stderr, "ffmpeg: %s\n", log.c_str());
        return true;
    }
    error = messages::encoderFailed(path_, log);
    return false;
}

bool VideoFileSink::open(int width, int height, Rate fps, std::string& error) {
    temporary_ = hiddenSibling(path_, "partial");
    emergency::rememberFile(temporary_);
    encoder_.setCancel(cancel_);
    EncodeRequest encode;
    encode.outputPath = temporary_;
    encode.width = width;
    encode.height = height;
    encode.fps = fps;
    encode.choice = request_.choice;
    encode.colour = outputColour(width, height, request_.fullRange);
    encode.audio = request_.audio;
    // ffmpeg may finish with status 0 after failing to write the end of the file (a full disk):
    // its messages are the only sign, so they are kept to be read after it ends. Without an
    // in-memory file they go to our stderr as before.
    if (log_ < 0) log_ = ::memfd_create("sentrylume-encoder-log", MFD_CLOEXEC);
    encoder_.redirectStderr(log_);
    if (!encoder_.start(encodeCommand(encode), ChildProcess::Pipe::ToStdin)) {
        error = encoder_.error() + " (is ffmpeg installed?)";
        return false;
    }
    return true;
}

bool VideoFileSink::write(RgbaImage& frame, std::string& error) {
    // Without alpha in the file, premultiplied colour is already the picture over black.
    if (request_.choice.keepsAlpha) unpremultiply(frame);
    if (!encoder_.writeAll(frame.pixels.data(), frame.byteSize())) {
        // The encoder closed its input: it is on its way out, and what it said explains why.
        const int status = encoder_.finish();
        if (failWithLog(status == 0 ? -1 : status, error)) error = messages::encoderFailed(path_, "");
        return false;
    }
    return true;
}

bool VideoFileSink::close(std::string& error) {
    if (!encoder_.running()) {
        error = messages::encoderFailed(path_, encoderLog());
        return false;
    }
    return failWithLog(encoder_.finish(), error);
}

bool VideoFileSink::keep(std::string& error) {
    if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
        error = messages::cannotWrite(path_, std::strerror(errno));
        return false;
    }
    emergency::forgetFile(temporary_);
    temporary_.clear();
    return true;
}

void VideoFileSink::discard() {
    if (encoder_.running()) encoder_.finish();
    if (!temporary_.empty()) std::remove(temporary_.c_str());
    emergency::forgetFile(temporary_);
    temporary_.clear();
}

std::string VideoFileSink::describe() const {
    const char* codec = "H.264";
    switch (request_.choice.codec) {
        case VideoCodec::ProRes4444:
            codec = "ProRes 4444 with alpha";
            break;
        case VideoCodec::Vp9:
            codec = "VP9";
            break;
        case VideoCodec::Vp9Alpha:
            codec = "VP9 with alpha";
            break;
        default:
            break;
    }
    return path_ + " (" + codec + ")";
}

std::string PngFrameSink::framePath(long n) const {
    char number[24];
    std::snprintf(number, sizeof number, "_%06ld.png", n);
    const std::string ext = extensionOf(target_);
    if (ext == ".png") return target_.substr(0, target_.size() - 4) + number;
    const std::string dir = target_.back() == '/' ? target_ : target_ + "/";
    return dir + "frame" + number;
}

std::string PngFrameSink::stagedPath(long n) const { return hiddenSibling(framePath(n), "partial"); }

PngFrameSink::~PngFrameSink() {
    // Staged frames never outlive the sink: a render that neither kept nor discarded them left
    // through an error path.
    for (long n = kept_ + 1; n <= written_; ++n) ::unlink(stagedPath(n).c_str());
}

bool PngFrameSink::open(int, int, Rate, std::string& error) {
    if (extensionOf(target_) == ".png") return true;
    std::string dir = target_;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    if (::mkdir(dir.c_str(), 0777) == 0) {
        createdFolder_ = dir;
    } else if (errno != EEXIST) {
        error = "cannot create folder " + dir + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool PngFrameSink::write(RgbaImage& frame, std::string& error) {
    flipRows(frame);
    unpremultiply(frame);
    std::vector<std::uint8_t> bytes;
    // Counted before writing: a frame that failed half-way is removed with the others.
    const long n = ++written_;
    if (!encodePng(frame, bytes)) {
        error = messages::cannotWrite(framePath(n), "empty picture");
        return false;
    }
    std::string reason;
    if (!writeWholeFile(stagedPath(n), bytes.data(), bytes.size(), reason)) {
        error = messages::cannotWrite(framePath(n), reason);
        return false;
    }
    return true;
}

bool PngFrameSink::keep(std::string& error) {
    // A folder under a frame's name would stop the renames half-way, after earlier frames of an
    // older render were already replaced: find it before touching anything.
    for (long n = kept_ + 1; n <= written_; ++n) {
        struct stat st;
        if (::lstat(framePath(n).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            error = messages::cannotWrite(framePath(n), std::strerror(EISDIR));
            return false;
        }
    }
    for (long n = kept_ + 1; n <= written_; ++n) {
        if (std::rename(stagedPath(n).c_str(), framePath(n).c_str()) != 0) {
            error = messages::cannotWrite(framePath(n), std::strerror(errno));
            return false;
        }
        kept_ = n;
    }
    return removeStaleFrames(error);
}

bool PngFrameSink::removeStaleFrames(std::string& error) const {
    const auto baseName = [](const std::string& path) { return path.substr(path.find_last_of('/') + 1); };
    const std::string first = framePath(1);
    const std::string folder = parentFolder(first);
    const std::string firstName = baseName(first);
    // The name up to and including the '_' before the number: "frame_" or "shot_".
    const std::string prefix = firstName.substr(0, firstName.size() - std::strlen("000001.png"));
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        error = messages::staleFrameNotRemoved(folder, std::strerror(errno));
        return false;
    }
    std::vector<std::string> stale;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name.size() <= prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - 4);
        if (digits.size() > 18 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
        const long n = std::strtol(digits.c_str(), nullptr, 10);
        // Only names this sink would itself give a frame: "frame_0000001.png" is someone else's.
        if (n <= written_ || baseName(framePath(n)) != name) continue;
        stale.push_back(framePath(n));
    }
    ::closedir(dir);
    for (const std::string& path : stale) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
            error = messages::staleFrameNotRemoved(path, std::strerror(errno));
            return false;
        }
    }
    return true;
}

void PngFrameSink::discard() {
    // unlink, not remove: a folder in the way of a frame name is not ours to delete.
    for (long n = 1; n <= kept_; ++n) ::unlink(framePath(n).c_str());
    for (long n = kept_ + 1; n <= written_; ++n) ::unlink(stagedPath(n).c_str());
    written_ = kept_ = 0;
    if (!createdFolder_.empty()) ::rmdir(createdFolder_.c_str());
    createdFolder_.clear();
}

std::string PngFrameSink::describe() const { return framePath(1) + " ... (PNG frames)"; }

}  // namespace render
