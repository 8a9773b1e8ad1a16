#include "tools/render/RenderJob.h"

#include <chrono>
#include <cstdio>
#include <memory>

#include "tests/support/HeadlessGL.h"
#include "tools/render/ContactSheet.h"
#include "tools/render/EffectHost.h"
#include "tools/render/FrameSink.h"
#include "tools/render/FrameSource.h"
#include "tools/render/ImageFiles.h"
#include "tools/render/PresetFile.h"
#include "tools/render/ProgressBar.h"

namespace render {

namespace {

constexpr int kDefaultWidth = 1280;
constexpr int kDefaultHeight = 720;
constexpr double kDefaultFps = 30.0;
constexpr long kDefaultFramesWithoutInput = 150;
constexpr int kMaxLoggedMessages = 20;

using Seconds = std::chrono::duration<double>;
using Clock = std::chrono::steady_clock;

void printError(const std::string& message) {
    std::fputs("sentrylume-render: ", stderr);
    std::fputs(message.c_str(), stderr);
    std::fputc('\n', stderr);
}

const ParamDesc* findParam(const std::vector<ParamDesc>& catalog, const std::string& name) {
    for (const ParamDesc& p : catalog)
        if (p.name == name) return &p;
    return nullptr;
}

// Forwards the effect's log messages to stderr, as plain text; a flood is cut short.
class LogRelay {
public:
    explicit LogRelay(EffectHost& host) : host_(host) {}
    void flush() {
        for (const std::string& m : host_.takeLogs()) {
            if (shown_ < kMaxLoggedMessages) {
                std::fputs("effect: ", stderr);
                std::fputs(m.c_str(), stderr);
                std::fputc('\n', stderr);
            } else if (shown_ == kMaxLoggedMessages) {
                std::fputs("effect: (further messages not shown)\n", stderr);
            }
            ++shown_;
        }
    }

private:
    EffectHost& host_;
    int shown_ = 0;
};

std::unique_ptr<FrameSource> makeSource(const RenderOptions& o) {
    switch (o.inputKind) {
        case InputKind::Video: return std::make_unique<VideoFileSource>(o.inputPath);
        case InputKind::ImageFolder: return std::make_unique<ImageFolderSource>(o.inputPath);
        default: return nullptr;
    }
}

// Size, rate and length of the render, from the options and the input.
struct RenderPlan {
    int width = kDefaultWidth, height = kDefaultHeight;
    double fps = kDefaultFps;
    long frames = 0;  // 0: until the input ends
    long total = 0;   // for the progress bar; 0 when unknown
};

RenderPlan planRender(const RenderOptions& o, const FrameSource* source) {
    RenderPlan plan;
    if (source) {
        plan.width = source->width();
        plan.height = source->height();
        if (source->fps() > 0) plan.fps = source->fps();
        plan.total = source->frameCountHint();
    } else {
        plan.frames = kDefaultFramesWithoutInput;
        plan.total = plan.frames;
    }
    if (o.width > 0) {
        plan.width = o.width;
        plan.height = o.height;
    }
    if (o.fps > 0) plan.fps = o.fps;
    if (o.maxFrames > 0) {
        plan.frames = o.maxFrames;
        plan.total = plan.total > 0 ? std::min(plan.total, o.maxFrames) : o.maxFrames;
    }
    return plan;
}

struct Timings {
    double decode = 0, render = 0, encode = 0;
};

int renderOutput(const RenderOptions& o, EffectHost& host, const std::vector<ParamValue>& values, bool wantAlpha) {
    std::string error;
    std::unique_ptr<FrameSource> source = makeSource(o);
    if (source && !source->open(error)) {
        printError(error);
        return kExitFailed;
    }
    const RenderPlan plan = planRender(o, source.get());

    std::unique_ptr<FrameSink> sink;
    if (o.outputKind == OutputKind::PngFrames) {
        sink = std::make_unique<PngFrameSink>(o.outputPath);
    } else {
        EncoderChoice choice = chooseEncoder(o.outputPath, wantAlpha);
        if (!choice.note.empty()) printError("note: " + choice.note);
        sink = std::make_unique<VideoFileSink>(o.outputPath, choice);
    }

    EffectInstance effect;
    InputTexture input;
    LogRelay log(host);
    if (!effect.create(host, plan.width, plan.height, error) || !effect.apply(values, error) ||
        !sink->open(plan.width, plan.height, plan.fps, error)) {
        log.flush();
        printError(error);
        effect.destroy();
        return kExitFailed;
    }

    ProgressBar progress("rendering", plan.total, !o.quiet);
    Timings t;
    RgbaImage frame, output;
    long done = 0;
    bool ok = true;
    while (plan.frames == 0 || done < plan.frames) {
        Clock::time_point t0 = Clock::now();
        if (source) {
            if (!source->next(frame)) {
                if (!source->error().empty()) {
                    error = source->error();
                    ok = false;
                }
                break;
            }
            input.upload(frame);
        }
        Clock::time_point t1 = Clock::now();
        if (!effect.render(source ? &input : nullptr, done / plan.fps, o.bpm, error)) {
            ok = false;
            break;
        }
        effect.read(output);
        Clock::time_point t2 = Clock::now();
        if (!sink->write(output, error)) {
            ok = false;
            break;
        }
        Clock::time_point t3 = Clock::now();
        t.decode += Seconds(t1 - t0).count();
        t.render += Seconds(t2 - t1).count();
        t.encode += Seconds(t3 - t2).count();
        ++done;
        log.flush();
        progress.update(done);
    }
    progress.finish();
    log.flush();
    effect.destroy();
    input.release();
    std::string closeError;
    if (!sink->close(closeError) && ok) {
        error = closeError;
        ok = false;
    }
    if (!ok) {
        printError(error);
        return kExitFailed;
    }
    if (done == 0) {
        printError("the input has no frames");
        return kExitFailed;
    }
    if (!o.quiet) {
        const double elapsed = progress.elapsedSeconds();
        char line[256];
        std::snprintf(line, sizeof line,
                      "%ld frames at %dx%d, %.3g fps timeline, in %.1f s (%.1f frames/s; input %.1f s, effect %.1f s, "
                      "output %.1f s)\n",
                      done, plan.width, plan.height, plan.fps, elapsed, elapsed > 0 ? done / elapsed : 0.0, t.decode,
                      t.render, t.encode);
        std::fputs("rendered ", stderr);
        std::fputs(line, stderr);
        std::fputs("wrote ", stderr);
        std::fputs(sink->describe().c_str(), stderr);
        std::fputc('\n', stderr);
    }
    return kExitOk;
}

int renderContactSheet(const RenderOptions& o, EffectHost& host, const std::vector<ParamValue>& values) {
    std::string error;
    const ParamDesc* look = findParam(host.catalog(), "Look");
    if (!look || look->optionLabels.empty()) {
        printError("the effect has no \"Look\" option");
        return kExitFailed;
    }
    std::unique_ptr<FrameSource> source = makeSource(o);
    if (source && !source->open(error)) {
        printError(error);
        return kExitFailed;
    }
    const RenderPlan plan = planRender(o, source.get());

    // One instance per look, all fed the same frames, so every tile shows the same moment with
    // the tracker equally warmed up.
    const std::size_t looks = look->optionLabels.size();
    std::vector<EffectInstance> effects(looks);
    InputTexture input;
    LogRelay log(host);
    bool ok = true;
    for (std::size_t i = 0; i < looks && ok; ++i) {
        std::vector<ParamValue> mine = values;
        mine.push_back(ParamValue{look->index, false, look->optionValues[i], {}});
        ok = effects[i].create(host, plan.width, plan.height, error) && effects[i].apply(mine, error);
    }
    const long last = plan.frames > 0 ? std::min(o.sheetFrame, plan.frames - 1) : o.sheetFrame;
    ProgressBar progress("contact sheet", last + 1, !o.quiet);
    RgbaImage frame;
    long done = 0;
    while (ok && done <= last) {
        if (source) {
            if (!source->next(frame)) {
                if (!source->error().empty()) {
                    error = source->error();
                    ok = false;
                }
                break;  // a short clip: the sheet shows its last frame
            }
            input.upload(frame);
        }
        for (EffectInstance& e : effects)
            if (ok) ok = e.render(source ? &input : nullptr, done / plan.fps, o.bpm, error);
        ++done;
        log.flush();
        progress.update(done);
    }
    progress.finish();
    if (ok && done == 0) {
        error = "the input has no frames";
        ok = false;
    }
    std::vector<RgbaImage> tiles(looks);
    if (ok)
        for (std::size_t i = 0; i < looks; ++i) {
            effects[i].read(tiles[i]);
            flipRows(tiles[i]);
        }
    for (EffectInstance& e : effects) e.destroy();
    input.release();
    log.flush();
    if (!ok) {
        printError(error);
        return kExitFailed;
    }

    RgbaImage sheet = tileContactSheet(tiles, look->optionLabels, "ORVEX SENTRYLUME");
    if (o.sheetWidth > 0 && sheet.width > o.sheetWidth) {
        const int h = static_cast<int>(static_cast<long long>(sheet.height) * o.sheetWidth / sheet.width);
        sheet = scaleDown(sheet, o.sheetWidth, std::max(1, h));
    }
    if (!savePng(o.contactSheetPath, sheet, error)) {
        printError(error);
        return kExitFailed;
    }
    if (!o.quiet) {
        std::fputs("wrote contact sheet ", stderr);
        std::fputs(o.contactSheetPath.c_str(), stderr);
        std::fprintf(stderr, " (%dx%d, frame %ld)\n", sheet.width, sheet.height, done - 1);
    }
    return kExitOk;
}

}  // namespace

bool collectParamValues(const RenderOptions& options, const std::vector<ParamDesc>& catalog,
                        std::vector<ParamValue>& values, std::string& error) {
    std::vector<std::pair<std::string, std::string>> assignments;
    if (!options.presetPath.empty()) {
        PresetResult preset = readPresetFile(options.presetPath);
        if (!preset.ok) {
            error = preset.error;
            return false;
        }
        assignments = preset.assignments;
    }
    assignments.insert(assignments.end(), options.sets.begin(), options.sets.end());

    values.clear();
    const ParamDesc* detect = findParam(catalog, "Detect");
    bool detectSet = false;
    for (const auto& a : assignments) {
        ResolveResult r = resolveAssignment(catalog, a.first, a.second);
        if (!r.ok) {
            error = r.error;
            return false;
        }
        for (const ParamValue& v : r.values) {
            if (detect && v.index == detect->index) detectSet = true;
            values.push_back(v);
        }
    }
    if (options.inputKind == InputKind::None && detect && !detectSet) {
        ResolveResult r = resolveAssignment(catalog, "Detect", "Simulated");
        if (r.ok) values.insert(values.begin(), r.values.begin(), r.values.end());
    }
    return true;
}

bool backgroundKeepsAlpha(const std::vector<ParamDesc>& catalog, const std::vector<ParamValue>& values) {
    const ParamDesc* bg = findParam(catalog, "Background");
    if (!bg) return false;
    float value = bg->defaultValue;
    for (const ParamValue& v : values)
        if (v.index == bg->index) value = v.value;
    for (std::size_t i = 0; i < bg->optionLabels.size() && i < bg->optionValues.size(); ++i)
        if (bg->optionValues[i] == value)
            return bg->optionLabels[i] == "Transparent" || bg->optionLabels[i] == "Look Keep Alpha";
    return false;
}

int runRender(const RenderOptions& options) {
    EffectHost host;
    std::string error;
    if (!host.open(error)) {
        printError(error);
        return kExitFailed;
    }
    if (options.listParams) {
        const std::string table = formatCatalog(host.catalog());
        std::fputs(table.c_str(), stdout);
        return kExitOk;
    }
    std::vector<ParamValue> values;
    if (!collectParamValues(options, host.catalog(), values, error)) {
        printError(error);
        return kExitUsage;
    }

    testgl::HeadlessGL gl;
    if (!gl.create()) {
        printError("no headless OpenGL 4.1 core context: " + gl.error());
        return kExitFailed;
    }
    int status = kExitOk;
    if (options.outputKind != OutputKind::None)
        status = renderOutput(options, host, values, backgroundKeepsAlpha(host.catalog(), values));
    if (status == kExitOk && !options.contactSheetPath.empty()) status = renderContactSheet(options, host, values);
    host.close();
    return status;
}

}  // namespace render
