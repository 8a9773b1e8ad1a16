#include "tools/studio/Preview.h"

#include "gl/GL.h"
#include "tools/render/EffectHost.h"

namespace studio {

Preview::~Preview() { unload(); }

bool Preview::load(const std::string& path, std::string& error) {
    unload();
    if (!host_.load(path)) {
        error = "cannot load " + path + ": " + host_.error();
        return false;
    }
    const PluginInfoStruct* info = host_.info();
    if (!info || info->PluginType != FF_EFFECT) {
        error = path + " is not an FFGL effect";
        host_.unload();
        return false;
    }
    if (host_.initialise() != FF_SUCCESS) {
        error = path + " refused to initialise";
        host_.unload();
        return false;
    }
    initialised_ = true;
    path_ = path;
    model_ = ParamModel::fromParams(host_.describeParams());
    return true;
}

void Preview::unload() {
    if (instance_) host_.deinstantiate(instance_);
    instance_ = nullptr;
    if (initialised_) host_.deinitialise();
    initialised_ = false;
    if (host_.loaded()) host_.unload();
    model_ = ParamModel();
}

bool Preview::resize(int width, int height, std::string& error) {
    if (instance_) host_.deinstantiate(instance_);
    instance_ = nullptr;
    width_ = height_ = 0;
    if (!render::makeOutputTarget(width, height, colour_, fbo_, error)) return false;
    instance_ = host_.instantiate(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    if (!instance_) {
        error = "the effect refused to instantiate at " + std::to_string(width) + "x" + std::to_string(height);
        return false;
    }
    width_ = width;
    height_ = height;
    host_.setHostInfo(instance_, "sentrylume-studio", "1.0");
    send(model_.allValues());
    return true;
}

void Preview::send(const std::vector<ParamChange>& changes) {
    if (!instance_) return;
    for (const ParamChange& c : changes) {
        if (c.isText)
            host_.setText(instance_, c.index, c.text.c_str());
        else
            host_.setFloat(instance_, c.index, c.value);
    }
}

std::string Preview::display(unsigned index) const {
    return instance_ ? host_.display(instance_, index) : std::string();
}

void Preview::uploadInput(const render::RgbaImage& frame) {
    if (frame.width <= 0 || frame.height <= 0) return;
    if (!input_) glGenTextures(1, &input_);
    glBindTexture(GL_TEXTURE_2D, input_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (frame.width != inputWidth_ || frame.height != inputHeight_) {
        inputWidth_ = frame.width;
        inputHeight_ = frame.height;
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, frame.width, frame.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     frame.pixels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, frame.width, frame.height, GL_RGBA, GL_UNSIGNED_BYTE,
                        frame.pixels.data());
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    hasInput_ = true;
}

void Preview::dropInput() { hasInput_ = false; }

bool Preview::render(double bpm, float barPhase, std::string& error, unsigned target) {
    if (!instance_) {
        error = "no effect instance";
        return false;
    }
    if (bpm > 0) host_.setBeatInfo(instance_, static_cast<float>(bpm), barPhase);
    ffglhost::InputTexture texture;
    texture.handle = input_;
    texture.width = static_cast<std::uint32_t>(inputWidth_);
    texture.height = static_cast<std::uint32_t>(inputHeight_);
    if (host_.processFrame(instance_, hasInput_ ? &texture : nullptr, target ? target : fbo_) != FF_SUCCESS) {
        error = "the effect failed to draw a frame";
        return false;
    }
    return true;
}

void Preview::readOutput(render::RgbaImage& image) const {
    image.resize(width_, height_);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    render::flipRows(image);
    render::unpremultiply(image);
}

std::vector<std::string> Preview::takeLogs() {
    std::vector<std::string> logs = ffglhost::FfglHost::logs();
    ffglhost::FfglHost::clearLogs();
    return logs;
}

void Preview::release() {
    if (instance_) host_.deinstantiate(instance_);
    instance_ = nullptr;
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (colour_) glDeleteTextures(1, &colour_);
    if (input_) glDeleteTextures(1, &input_);
    fbo_ = colour_ = input_ = 0;
    inputWidth_ = inputHeight_ = 0;
    hasInput_ = false;
    width_ = height_ = 0;
}

}  // namespace studio
