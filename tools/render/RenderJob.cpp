/*
 * Turns one set of render options into a video, numbered pictures or a contact sheet. Control
 * enters at runRender, which opens the effect, collects the values, checks the paths and creates
 * the GL context before either output pass starts. Each pass opens its own source, has planRender
 * settle size, rate and length from it, and draws on the calling thread; the main pass puts a
 * decoding thread before that loop and an encoding thread behind it. Failures travel up as an
 * error string and an exit code, and a cancel is kept apart from a failure the whole way.
 */
#include "tools/render/RenderJob.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "tools/headless/HeadlessGL.h"
#include "tools/render/ContactSheet.h"
#include "tools/render/EffectHost.h"
#include "tools/render/InProcessClock.h"
#include "tools/render/FramePipeline.h"
#include "tools/render/FrameSink.h"
#include "tools/render/FrameSource.h"
#include "tools/render/ImageFiles.h"
#include "tools/render/PresetFile.h"
#include "tools/render/RenderMessages.h"

namespace render {

namespace {

constexpr int kDefaultWidth = 1280;
constexpr int kDefaultHeight = 720;
constexpr Rate kDefaultFps{30, 1};
// Frames an input may come up short at its end without being called truncated: a container's
// stated length rounds up the last frame's duration, a damaged frame is skipped.
constexpr long kEndSlackFrames = 2;
// At the default 30 fps this is 5 seconds of picture; --fps changes the length in time, not the
// count.
constexpr long kDefaultFramesWithoutInput = 150;
constexpr int kMaxLoggedMessages = 20;

using Seconds = std::chrono::duration<double>;
using Clock = std::chrono::steady_clock;

// Where a run's lines and progress go: the caller's callbacks, or stderr.
class Reporter {
public:
    explicit Reporter(const RenderCallbacks& callbacks) : callbacks_(callbacks) {}
    void line(const std::string& message) const {
        if (callbacks_.message) {
            callbacks_.message(message);
            return;
        }
        std::fputs("sentrylume-render: ", stderr);
        std::fputs(message.c_str(), stderr);
        std::fputc('\n', stderr);
    }
    // The plan writes an unknown total as 0 while the callback's contract is -1, so the
    // translation happens here and callers may pass either.
    void progress(RenderStage stage, long done, long total) const {
        if (callbacks_.progress) callbacks_.progress(stage, done, total > 0 ? total : -1);
    }
    // Relaxed order is enough because the flag carries no other data with it; a late view of it
    // costs at most a little more work.
    bool cancelled() const { return callbacks_.cancel && callbacks_.cancel->load(std::memory_order_relaxed); }
    const std::atomic<bool>* cancelFlag() const { return callbacks_.cancel; }

private:
    // Held by reference, so the caller's callbacks must outlive the whole run.
    const RenderCallbacks& callbacks_;
};

// Forwards the effect's log messages, as plain text; a flood is cut short.
class LogRelay {
public:
    LogRelay(EffectHost& host, const Reporter& out) : host_(host), out_(out) {}
    // Takes whatever the host has collected since the last call, so it is called after each frame
    // and again after teardown steps that may log. The count runs across calls: messages 1 to 20
    // are shown, the 21st is replaced by the notice, and later ones are taken from the host and
    // dropped.
    void flush() {
        for (const std::string& m : host_.takeLogs()) {
            if (shown_ < kMaxLoggedMessages)
                out_.line("effect: " + m);
            else if (shown_ == kMaxLoggedMessages)
                out_.line("effect: (further messages not shown)");
            ++shown_;
        }
    }

private:
    EffectHost& host_;
    const Reporter& out_;
    int shown_ = 0;
};

// Builds the source without opening it. A null result means rendering without input, and both
// passes test for it. The image folder gets no rate, start or duration: planRender turns those
// into frame counts instead.
std::unique_ptr<FrameSource> makeSource(const RenderOptions& o) {
    switch (o.inputKind) {
        case InputKind::Video: {
            VideoSourceRequest request;
            request.path = o.inputPath;
            request.width = o.width;
            request.height = o.height;
            request.fit = o.fit;
            request.fps = o.fps;
            request.start = o.start;
            request.duration = o.duration;
            request.deinterlace = o.deinterlace;
            request.toneMap = o.toneMap;
            return std::make_unique<VideoFileSource>(request);
        }
        case InputKind::ImageFolder:
            return std::make_unique<ImageFolderSource>(o.inputPath, o.width, o.height, o.fit);
        default:
            return nullptr;
    }
}

// Size, rate and length of the render, from the options and the input.
struct RenderPlan {
    int width = kDefaultWidth, height = kDefaultHeight;
    Rate fps = kDefaultFps;
    long skip = 0;      // source frames read and not rendered (--start on a rate-less source)
    long frames = 0;    // 0: until the input ends
    long total = 0;     // for progress; 0 when unknown
    long expected = 0;  // frames the input says it has, up to --frames; 0 when it does not say
    bool expectedExact = false;
    long endSlack = kEndSlackFrames;  // frames the input may come up short without being cut
};

// Needs an opened source, since size, rate and length come from it. Options are applied after the
// input's own values and so win over them; --frames comes last because it caps whatever the
// earlier steps worked out.
RenderPlan planRender(const RenderOptions& o, const FrameSource* source) {
    RenderPlan plan;
    if (source) {
        plan.width = source->width();
        plan.height = source->height();
        if (source->rate().valid()) plan.fps = source->rate();
        plan.total = source->frameCountHint();
        plan.expected = plan.total;
        plan.expectedExact = source->frameCountExact();
        // When one input frame becomes several output frames, losing it costs that many. With 2
        // output frames per input frame the slack is 2 + 2 - 1 = 3.
        plan.endSlack = kEndSlackFrames + source->framesPerInputFrame() - 1;
        // A container's length is its longest track's: with sound beside the picture it says
        // nothing certain about the picture.
        const VideoInfo* info = source->videoInfo();
        // Zero switches the check in endedShort off; total keeps the stated length, which is still
        // good enough for progress.
        if (!plan.expectedExact && info && !info->audioCodec.empty()) plan.expected = 0;
    } else {
        plan.frames = kDefaultFramesWithoutInput;
        plan.total = plan.frames;
    }
    if (o.width > 0) {
        plan.width = o.width;
        plan.height = o.height;
    }
    if (o.fps.valid()) plan.fps = o.fps;
    // For example 100 stills at 25 fps with --start 1 and --duration 2: skip is 25, 75 stills
    // remain, frames is 50, and total and expected are both 50.
    if (source && !source->rate().valid()) {
        // Stills have no time of their own: --start and --duration count frames at the output rate.
        plan.skip = std::lround(o.start * plan.fps.value());
        const long count = std::max(0L, plan.total - plan.skip);
        plan.total = plan.expected = count;
        if (o.duration > 0) {
            // At least one frame, because a very short duration would round to 0 and 0 means
            // "until the input ends".
            plan.frames = std::max(1L, std::lround(o.duration * plan.fps.value()));
            plan.total = plan.expected = std::min(count, plan.frames);
        }
    }
    if (o.maxFrames > 0) {
        if (plan.frames > 0)
            plan.frames = std::min(plan.frames, o.maxFrames);
        else
            plan.frames = o.maxFrames;
        // With an unknown length the cap itself serves as the total, so progress still has
        // something to count towards.
        plan.total = plan.total > 0 ? std::min(plan.total, o.maxFrames) : o.maxFrames;
        // The input claims more than is asked for, so the doubt about its exact length no longer
        // matters. With 300 stated and --frames 100, the render expects 100 and endedShort drops
        // its one percent allowance.
        if (plan.expected > o.maxFrames) {
            plan.expected = o.maxFrames;
            plan.expectedExact = true;
        }
    }
    return plan;
}

// Whether an input that stopped after `done` frames ended before its stated length. A length
// taken from the container rather than the picture may be off by more.
bool endedShort(long done, const RenderPlan& plan) {
    // No stated length, so there is nothing to fall short of.
    if (plan.expected <= 0) return false;
    // With 1000 frames expected and an end slack of 2, an inexact length allows 2 + 10 = 12
    // missing frames: 988 passes and 987 is short. An exact length allows 2, so 998 passes and 997
    // is short.
    const long slack = plan.endSlack + (plan.expectedExact ? 0 : plan.expected / 100);
    return done + slack < plan.expected;
}

// Compares device and inode, so a symbolic link, a hard link or another spelling of the path
// counts as the same file. An output that does not exist yet makes stat fail and the answer is
// false.
bool isSameFile(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

bool isDirectory(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder a target will be written into must exist and take new files.
bool checkWritableFolder(const std::string& folder, std::string& error) {
    if (!isDirectory(folder)) {
        error = messages::outputFolderMissing(folder);
        return false;
    }
    // Creating an entry in a folder takes both write and search permission on it. errno is read
    // right after the call, before anything else can overwrite it.
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        error = messages::outputFolderNotWritable(folder, std::strerror(errno));
        return false;
    }
    return true;
}

// Everything that can be said about the input and the outputs before any decoding starts.
bool checkPaths(const RenderOptions& o, std::string& error) {
    // A live input is no ordinary file, so its path is not tested here; opening the source reports
    // what is wrong with it.
    if (o.inputKind == InputKind::Video && !isLiveInput(o.inputPath)) {
        struct stat st;
        if (::stat(o.inputPath.c_str(), &st) != 0) {
            error = errno == ENOENT ? messages::inputMissing(o.inputPath)
                                    : messages::inputUnreadable(o.inputPath, std::strerror(errno));
            return false;
        }
        if (::access(o.inputPath.c_str(), R_OK) != 0) {
            error = messages::inputUnreadable(o.inputPath, std::strerror(errno));
            return false;
        }
    }
    std::vector<std::string> targets;
    if (o.outputKind == OutputKind::Video) {
        targets.push_back(o.outputPath);
        if (!checkWritableFolder(parentFolder(o.outputPath), error)) return false;
    } else if (o.outputKind == OutputKind::PngFrames) {
        // A name ending in .png is a file name for the frames, anything else names a folder. For
        // "out/frames", the folder "frames" is tested if it exists, otherwise "out", where it will
        // be created.
        const bool intoFolder = extensionOf(o.outputPath) != ".png";
        // A frames folder is created when missing; the folder it goes into must exist.
        const std::string folder = intoFolder && isDirectory(o.outputPath) ? o.outputPath : parentFolder(o.outputPath);
        if (!checkWritableFolder(folder, error)) return false;
        if (intoFolder) targets.push_back(o.outputPath);
    }
    if (!o.contactSheetPath.empty()) {
        targets.push_back(o.contactSheetPath);
        if (!checkWritableFolder(parentFolder(o.contactSheetPath), error)) return false;
    }
    // Compares the text first and the file identity second. For an image folder the input path is
    // the folder, so writing frames back into that same folder is refused too.
    if (o.inputKind != InputKind::None)
        for (const std::string& t : targets)
            if (t == o.inputPath || isSameFile(t, o.inputPath)) {
                error = messages::outputIsInput(t);
                return false;
            }
    return true;
}

// Seconds as the rendering thread spends them, not the work of the other threads: decode is
// waiting for a frame and uploading it, render is drawing and reading back, encode is waiting for
// the writer to have a free image.
struct Timings {
    double decode = 0, render = 0, encode = 0;
};

// Runs in four steps: open the source and plan, open the effect and sink, loop over the frames,
// then shut down in order and decide whether the output is kept. On the paths after the sink is
// made, it ends in either keep or discard.
int renderOutput(const RenderOptions& o, EffectHost& host, const std::vector<ParamValue>& values, bool wantAlpha,
                 const Reporter& out) {
    std::string error;
    std::unique_ptr<FrameSource> source = makeSource(o);
    // Set before open, since opening may itself wait for an input; a failed open with the flag set
    // is then reported as an interruption.
    if (source) source->setCancel(out.cancelFlag());
    if (source && !source->open(error)) {
        if (out.cancelled()) {
            out.line(messages::interrupted(0, ""));
            return kExitInterrupted;
        }
        out.line(error);
        return kExitFailed;
    }
    const RenderPlan plan = planRender(o, source.get());
    const bool live = source && source->live();
    if (source)
        for (const std::string& note : source->notes()) out.line(note);

    std::unique_ptr<FrameSink> sink;
    if (o.outputKind == OutputKind::PngFrames) {
        sink = std::make_unique<PngFrameSink>(o.outputPath);
    } else {
        VideoSinkRequest request;
        request.choice = chooseEncoder(o.outputPath, wantAlpha);
        if (!request.choice.note.empty()) out.line("note: " + request.choice.note);
        // The plan keeps the odd size and only the message shows the padded one: 1279x719 is
        // announced as 1280x720.
        if (request.choice.codec == VideoCodec::H264 && (plan.width % 2 || plan.height % 2))
            out.line(messages::paddedToEven(plan.width + plan.width % 2, plan.height + plan.height % 2));
        const VideoInfo* info = source ? source->videoInfo() : nullptr;
        if (info) request.fullRange = inputColour(*info).fullRange;
        if (info && !info->audioCodec.empty() && o.audio) {
            if (live) {
                out.line(messages::kLiveSoundNotKept);
            } else {
                request.audio.action = chooseAudio(o.outputPath, info->audioCodec);
                // A copied track cut at --start keeps timestamps from before the cut in some
                // containers (WebM shifts the picture by them); encoded, it starts where asked.
                if (request.audio.action == AudioAction::Copy && o.start > 0)
                    request.audio.action = defaultAudioEncoding(o.outputPath);
                request.audio.inputPath = o.inputPath;
                request.audio.start = o.start;
                request.audio.duration = o.duration;
                // A planned frame count also limits the sound, so it does not run on after the
                // picture: 150 frames at 30 fps give 5 seconds. A shorter --duration still wins,
                // and 0 there means no limit was given.
                if (plan.frames > 0) {
                    const double planned = plan.fps.timeOf(plan.frames);
                    request.audio.duration =
                        request.audio.duration > 0 ? std::min(request.audio.duration, planned) : planned;
                }
            }
        }
        sink = std::make_unique<VideoFileSink>(o.outputPath, request);
    }
    sink->setCancel(out.cancelFlag());

    EffectInstance effect;
    // Two input textures taken in turn: replacing the one the previous frame still reads would
    // wait for that frame to finish drawing.
    InputTexture inputs[2];
    // Made before the effect is created, so messages logged during creation can be relayed as
    // well.
    LogRelay log(host, out);
    // Evaluation stops at the first failure, so error holds the message of the step that failed.
    // The effect's own log lines are flushed ahead of it, as they may explain it.
    if (!effect.create(host, plan.width, plan.height, error) || !effect.apply(values, error) ||
        !sink->open(plan.width, plan.height, plan.fps, error)) {
        log.flush();
        out.line(error);
        effect.destroy();
        sink->discard();
        return kExitFailed;
    }

    // Frame n is decoded on the reader's thread while n - 1 is drawn here, and read back while n + 1
    // is drawn; the writer's thread converts and encodes behind.
    std::unique_ptr<FrameReader> reader = source ? std::make_unique<FrameReader>(*source, out.cancelFlag()) : nullptr;
    // From here on the source belongs to the reader's thread and the sink to the writer's, until
    // both are stopped below. reader stays null when there is no input.
    FrameWriter writer(*sink, out.cancelFlag());
    if (reader) reader->start();
    writer.start();
    const Clock::time_point started = Clock::now();
    Timings t;
    long rendered = 0, done = 0, skipped = 0;
    bool ok = true, cancelled = false, inputEnded = false;
    // Moves the oldest read-back frame to the writer.
    auto handOver = [&]() -> bool {
        // Called when two reads are queued, and once more after the loop for the last one. Taking
        // a free image may block while the encoder is behind, which is what holds the drawing back
        // to its pace.
        Clock::time_point t0 = Clock::now();
        RgbaImage* slot = writer.take();
        Clock::time_point t1 = Clock::now();
        t.encode += Seconds(t1 - t0).count();
        // error stays empty here on purpose of the later step: the writer's own message is filled
        // in only when there is no earlier one.
        if (!slot) return false;  // the writer failed; finish() says why
        if (!effect.takeRead(*slot)) {
            error = "cannot read a rendered frame back";
            return false;
        }
        writer.write(slot);
        t.render += Seconds(Clock::now() - t1).count();
        ++done;
        log.flush();
        // A live input without --frames has no end to count towards, so 0 is passed and the
        // callback sees -1.
        out.progress(RenderStage::Video, done, live && o.maxFrames <= 0 ? 0 : plan.total);
        return true;
    };
    // Zero frames means running until the input ends or the run is cancelled. Without an input the
    // plan always has a positive count, so the loop still comes to an end.
    while (plan.frames == 0 || rendered < plan.frames) {
        if (out.cancelled()) {
            cancelled = true;
            break;
        }
        Clock::time_point t0 = Clock::now();
        InputTexture& input = inputs[rendered % 2];
        if (source) {
            RgbaImage* frame = reader->next();
            // No frame has several causes, and the order of the tests matters: a cancel can also
            // empty the reader, and must not be taken for the end of the input, which would start
            // the check for a short clip.
            if (!frame) {
                // A silent input holds the reader until the cancel; it then ends empty-handed.
                if (out.cancelled()) {
                    cancelled = true;
                } else if (reader->ended()) {
                    if (!source->error().empty()) {
                        error = source->error();
                        ok = false;
                    }
                    inputEnded = true;
                }
                break;
            }
            if (skipped < plan.skip) {
                // Skipped frames go straight back to the reader and do not advance rendered, so
                // the effect's time and the choice of texture begin at 0 with the first frame
                // drawn.
                reader->giveBack(frame);
                ++skipped;
                continue;
            }
            // The upload comes before giveBack, because the reader may fill the image again as
            // soon as it has it.
            input.upload(*frame);
            reader->giveBack(frame);
        }
        Clock::time_point t1 = Clock::now();
        if (!effect.render(source ? &input : nullptr, plan.fps.timeOf(rendered), o.bpm, error)) {
            ok = false;
            break;
        }
        effect.queueRead();
        ++rendered;
        t.decode += Seconds(t1 - t0).count();
        t.render += Seconds(Clock::now() - t1).count();
        // Frame 0 leaves one read queued and nothing is handed over; frame 1 makes it two and
        // frame 0 goes to the writer. One read thus stays behind the drawing, giving the GPU a
        // frame's time to complete it.
        if (effect.queuedReads() == 2 && !handOver()) {
            ok = false;
            break;
        }
    }
    // The last frame is still in its pack buffer; a cancel keeps only what was handed over.
    if (ok && !cancelled && effect.queuedReads() > 0 && !handOver()) ok = false;
    // The reader's thread has to be finished with the source before source->stop() is called on
    // this thread further down.
    if (reader) reader->stop();
    // After a failure what is queued would be thrown away anyway.
    std::string writeError;
    const bool written = ok || cancelled ? writer.finish(writeError) : writer.abandon(writeError);
    if (!written) {
        // An error from the source, the effect or the read-back came first and is the cause, so
        // the writer's message does not replace it.
        if (error.empty()) error = writeError;
        ok = false;
    }
    // Until now done counted frames handed over; the messages and checks below need the number the
    // writer really wrote.
    done = writer.written();
    // A cancel that arrived while waiting for the last frame still counts as one.
    if (!cancelled && !ok && out.cancelled()) cancelled = true;
    if (source && !inputEnded) source->stop();
    log.flush();
    // The effect and the textures are released while the GL context of runRender still exists.
    effect.destroy();
    for (InputTexture& input : inputs) input.release();
    std::string closeError;
    // The sink is closed on failure and cancel too, since keep and discard below both act on a
    // closed output. A close error is reported unless the run had already failed or been
    // cancelled.
    const bool closed = sink->close(closeError);
    if (!closed && ok && !cancelled) {
        error = closeError;
        ok = false;
    }
    if (cancelled) {
        std::string wrote;
        // A cancelled output is kept if it closed properly and holds at least one frame; otherwise
        // it is removed and the message says nothing was written.
        if (closed && done > 0 && sink->keep(error))
            wrote = sink->describe();
        else
            sink->discard();
        out.line(messages::interrupted(done, wrote));
        return kExitInterrupted;
    }
    if (ok && done == 0) {
        error = messages::kNoFrames;
        ok = false;
    }
    // Stopping at the planned count leaves inputEnded false, so a render limited by --frames or
    // --duration that got its frames is not called short.
    if (ok && inputEnded && endedShort(done, plan)) {
        const std::string shortNote = messages::inputEndedEarly(done, plan.expected);
        if (!o.allowShort) {
            sink->discard();
            out.line(shortNote + "; " + messages::kAllowShortHint);
            return kExitFailed;
        }
        out.line("note: " + shortNote);
    }
    // keep runs only after success, and if it fails it supplies the error printed here.
    if (!ok || !sink->keep(error)) {
        sink->discard();
        out.line(error);
        return kExitFailed;
    }
    if (!o.quiet) {
        // Taken after close and keep, so the rate includes finishing the file but not opening the
        // input and the effect.
        const double elapsed = Seconds(Clock::now() - started).count();
        char line[256];
        std::snprintf(line, sizeof line,
                      "rendered %ld frames at %dx%d, %s fps timeline, in %.1f s (%.1f frames/s; input %.1f s, "
                      "effect %.1f s, output %.1f s)",
                      done, plan.width, plan.height, plan.fps.text().c_str(), elapsed,
                      elapsed > 0 ? done / elapsed : 0.0, t.decode, t.render, t.encode);
        out.line(line);
        out.line("wrote " + sink->describe());
    }
    return kExitOk;
}

// Runs without reader and writer threads: one picture per look is needed at the end, so nothing is
// read back until the last frame has been drawn.
int renderContactSheet(const RenderOptions& o, EffectHost& host, const std::vector<ParamValue>& values,
                       const Reporter& out) {
    std::string error;
    const ParamDesc* look = findParam(host.catalog(), "Look");
    if (!look || look->optionLabels.empty()) {
        out.line("the effect has no \"Look\" option");
        return kExitFailed;
    }
    std::unique_ptr<FrameSource> source = makeSource(o);
    if (source) source->setCancel(out.cancelFlag());
    if (source && !source->open(error)) {
        if (out.cancelled()) {
            out.line(messages::interrupted(0, ""));
            return kExitInterrupted;
        }
        out.line(error);
        return kExitFailed;
    }
    const RenderPlan plan = planRender(o, source.get());

    // One instance per look, all fed the same frames, so every tile shows the same moment with
    // the tracker equally warmed up.
    const std::size_t looks = look->optionLabels.size();
    std::vector<EffectInstance> effects(looks);
    InputTexture input;
    LogRelay log(host, out);
    bool ok = true, cancelled = false;
    for (std::size_t i = 0; i < looks && ok; ++i) {
        // A fresh copy for each look, so the look added for one tile does not carry over to the
        // next. The labels and values of the option are taken to run in parallel.
        std::vector<ParamValue> mine = values;
        mine.push_back(ParamValue{look->index, false, look->optionValues[i], {}});
        ok = effects[i].create(host, plan.width, plan.height, error) && effects[i].apply(mine, error);
    }
    // sheetFrame counts from 0, so last is an index and last + 1 frames are drawn. With 50 planned
    // frames and sheetFrame 100 it becomes 49.
    const long last = plan.frames > 0 ? std::min(o.sheetFrame, plan.frames - 1) : o.sheetFrame;
    RgbaImage frame;
    long done = 0;
    bool inputEnded = false;
    // If the input runs out here, the loop below asks once more and finds out whether it was an
    // error, a cancel or simply the end.
    for (long skipped = 0; source && skipped < plan.skip; ++skipped)
        if (!source->next(frame)) break;
    while (ok && done <= last) {
        if (out.cancelled()) {
            cancelled = true;
            break;
        }
        if (source) {
            if (!source->next(frame)) {
                if (out.cancelled()) {
                    cancelled = true;
                    break;
                }
                if (!source->error().empty()) {
                    error = source->error();
                    ok = false;
                }
                inputEnded = true;
                break;  // a short clip: the sheet shows its last frame
            }
            input.upload(frame);
        }
        // Frames before the wanted one are drawn as well, because the effect builds up state from
        // frame to frame. After the first failure the remaining looks are left out and error keeps
        // its message.
        for (EffectInstance& e : effects)
            if (ok) ok = e.render(source ? &input : nullptr, plan.fps.timeOf(done), o.bpm, error);
        ++done;
        log.flush();
        out.progress(RenderStage::ContactSheet, done, last + 1);
    }
    if (source && !inputEnded) source->stop();
    if (ok && !cancelled && done == 0) {
        error = messages::kNoFrames;
        ok = false;
    }
    std::vector<RgbaImage> tiles(looks);
    if (ok && !cancelled)
        for (std::size_t i = 0; i < looks; ++i) {
            effects[i].read(tiles[i]);
            // OpenGL counts rows from the bottom and a PNG from the top.
            flipRows(tiles[i]);
        }
    // Released before any of the returns below, while the context is still there; the tiles are
    // plain images by now.
    for (EffectInstance& e : effects) e.destroy();
    input.release();
    log.flush();
    if (cancelled) {
        out.line(messages::interrupted(done, ""));
        return kExitInterrupted;
    }
    if (!ok) {
        out.line(error);
        return kExitFailed;
    }

    RgbaImage sheet = tileContactSheet(tiles, look->optionLabels, "ORVEX SENTRYLUME");
    // The sheet is only ever made smaller. Multiplying as long long keeps height times width from
    // overflowing an int: 2000x1000 at a width of 800 gives 1000 * 800 / 2000 = 400. A very flat
    // sheet could come out at 0 rows, hence the minimum of 1.
    if (o.sheetWidth > 0 && sheet.width > o.sheetWidth) {
        const int h = static_cast<int>(static_cast<long long>(sheet.height) * o.sheetWidth / sheet.width);
        sheet = scaleDown(sheet, o.sheetWidth, std::max(1, h));
    }
    if (!savePngAtomically(o.contactSheetPath, sheet, error)) {
        out.line(error);
        return kExitFailed;
    }
    // done - 1 is the frame really shown, which is earlier than the one asked for when the clip
    // was short.
    if (!o.quiet)
        out.line("wrote contact sheet " + o.contactSheetPath + " (" + std::to_string(sheet.width) + "x" +
                 std::to_string(sheet.height) + ", frame " + std::to_string(done - 1) + ")");
    return kExitOk;
}

}  // namespace

bool openEffect(const std::string& modulePath, EffectHost& host, std::string& error) {
    // A separately loaded module gets neither the clock nor the background wait; those are reached
    // through functions linked into this tool.
    if (!modulePath.empty()) return host.open(modulePath, error);
    InProcessContacts contacts;
    contacts.installClock = [](FFInstanceID instance, std::function<double()> clock) {
        return installClockSource(instance, std::move(clock));
    };
    contacts.waitForBackgroundWork = &waitForBackgroundWork;
    return host.attach(&plugMain, &SetLogCallback, std::move(contacts), error);
}

bool listParameters(std::vector<ParamDesc>& catalog, std::string& error) {
    EffectHost host;
    if (!openEffect({}, host, error)) return false;
    // Copied out before the host is closed, so the caller's list does not depend on it.
    catalog = host.catalog();
    host.close();
    return true;
}

// Cheap checks come first: parameter values and paths are settled before a GL context is made or
// any input is decoded. The two passes then share the host and the values.
int runRender(const RenderOptions& given, const RenderCallbacks& callbacks) {
    const Reporter out(callbacks);
    EffectHost host;
    std::string error;
    if (!openEffect(given.pluginPath, host, error)) {
        out.line(error);
        return kExitFailed;
    }
    // The table is the requested result and goes to stdout, not through the message callback; it
    // needs neither valid parameter values nor GL.
    if (given.listParams) {
        const std::string table = formatCatalog(host.catalog());
        std::fputs(table.c_str(), stdout);
        return kExitOk;
    }
    std::vector<ParamValue> values;
    double presetBpm = 0.0;
    if (!collectParamValues(given, host.catalog(), values, error, &presetBpm)) {
        out.line(error);
        return kExitUsage;
    }
    // A copy, because the preset's tempo may have to be filled in and the caller's options are
    // const.
    RenderOptions options = given;
    if (options.bpm <= 0.0) options.bpm = presetBpm;  // --bpm wins over the preset's tempo
    if (!checkPaths(options, error)) {
        out.line(error);
        return kExitFailed;
    }

    testgl::HeadlessGL gl;
    if (!gl.create()) {
        out.line("no headless OpenGL 4.1 core context: " + gl.error());
        return kExitFailed;
    }
    int status = kExitOk;
    if (options.outputKind != OutputKind::None)
        status = renderOutput(options, host, values, backgroundKeepsAlpha(host.catalog(), values), out);
    // The sheet is a second pass that opens the input again from the start, and it is skipped when
    // the main output failed or was cancelled.
    if (status == kExitOk && !options.contactSheetPath.empty()) status = renderContactSheet(options, host, values, out);
    // Closed explicitly because gl, declared after host, would be destroyed before it on return;
    // the effect is closed while the context still exists.
    host.close();
    return status;
}

}  // namespace render
