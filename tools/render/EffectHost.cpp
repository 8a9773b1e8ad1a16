/*
 * Drives an FFGL effect from loading to pixels. EffectHost loads or attaches the effect,
 * initialises it and reads its parameters; EffectInstance then creates one GL instance with its
 * own framebuffer, sends it values, time and beat, and draws. Finished frames come back through
 * read(), which waits, or through queueRead() and takeRead(), which pass them through two
 * alternating pixel-pack buffers. The GL work needs a current context, and create() must succeed
 * before apply() or any drawing.
 */
#include "tools/render/EffectHost.h"

#include <cmath>
#include <cstring>

#include "gl/GL.h"

namespace render {

namespace {
// Far more than the glyphs of a frame or the composite variants take on a loaded software renderer.
constexpr std::chrono::milliseconds kBackgroundWorkLimit{30000};
}  // namespace

EffectHost::~EffectHost() { close(); }

bool EffectHost::open(const std::string& modulePath, std::string& error) {
    close();
    if (!host_.load(modulePath)) {
        error = "cannot load " + modulePath + ": " + host_.error();
        return false;
    }
    const PluginInfoStruct* info = host_.info();
    if (!info || info->PluginType != FF_EFFECT) {
        error = modulePath + " is not an FFGL effect";
        close();
        return false;
    }
    modulePath_ = modulePath;
    return initialise(modulePath, error);
}

bool EffectHost::attach(ffglhost::PlugMainFn plugMain, ffglhost::SetLogCallbackFn setLogCallback,
                        InProcessContacts contacts, std::string& error) {
    close();
    if (!host_.attach(plugMain, setLogCallback)) {
        error = "cannot attach the effect: " + host_.error();
        return false;
    }
    contacts_ = std::move(contacts);
    return initialise("the effect", error);
}

bool EffectHost::initialise(const std::string& what, std::string& error) {
    if (host_.initialise() != FF_SUCCESS) {
        error = what + " refused to initialise";
        close();
        return false;
    }
    // Set only after success, so close() does not deinitialise an effect that refused.
    initialised_ = true;
    catalog_ = host_.describeParams();
    if (catalog_.empty()) {
        error = what + " reports no parameters";
        close();
        return false;
    }
    return true;
}

// Works from any partly opened state and may be called twice. Deinitialising comes first because
// it needs the effect still loaded. Each EffectInstance keeps pointers to host_ and contacts_, so
// this object must outlive its instances.
void EffectHost::close() {
    if (initialised_) host_.deinitialise();
    initialised_ = false;
    if (host_.loaded()) host_.unload();
    catalog_.clear();
    contacts_ = InProcessContacts{};
    modulePath_.clear();
}

void InputTexture::upload(const RgbaImage& frame) {
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    if (!texture_) glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (frame.width != width_ || frame.height != height_) {
        width_ = frame.width;
        height_ = frame.height;
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE, frame.pixels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, frame.pixels.data());
    }
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
}

void InputTexture::release() {
    if (texture_) glDeleteTextures(1, &texture_);
    texture_ = 0;
    // Forgetting the size sends the next upload() to glTexImage2D; otherwise a frame of the old
    // size would go to glTexSubImage2D on a new texture without storage.
    width_ = height_ = 0;
}

ffglhost::InputTexture InputTexture::describe() const {
    ffglhost::InputTexture t;
    t.handle = texture_;
    t.width = static_cast<std::uint32_t>(width_);
    t.height = static_cast<std::uint32_t>(height_);
    return t;
}

// Leaves the texture and framebuffer bindings at 0 instead of restoring the caller's. On failure
// the names stay set, so a later call reuses them and destroy() can delete them.
bool makeOutputTarget(int width, int height, GLuint& texture, GLuint& fbo, std::string& error) {
    if (!texture) glGenTextures(1, &texture);
    if (!fbo) glGenFramebuffers(1, &fbo);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status == GL_FRAMEBUFFER_COMPLETE) return true;
    error = "cannot make a " + std::to_string(width) + "x" + std::to_string(height) + " framebuffer";
    return false;
}

bool EffectInstance::create(EffectHost& host, int width, int height, std::string& error) {
    // The old instance goes back through the host that made it, before host_ is replaced.
    if (instance_ && host_) host_->deinstantiate(instance_);
    instance_ = nullptr;
    // These were sized for the old picture; queueRead() makes new ones when needed, and reads
    // still queued are dropped.
    if (packBuffers_[0]) glDeleteBuffers(2, packBuffers_);
    packBuffers_[0] = packBuffers_[1] = 0;
    nextPack_ = queuedReads_ = 0;
    host_ = &host.host();
    contacts_ = &host.contacts();
    width_ = width;
    height_ = height;
    if (!makeOutputTarget(width, height, colour_, fbo_, error)) return false;
    instance_ = host_->instantiate(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    if (!instance_) {
        error = "the effect refused to instantiate at " + std::to_string(width) + "x" + std::to_string(height);
        return false;
    }
    if (contacts_->installClock) {
        // The clock holds its own shared_ptr rather than this, so the time it reads stays valid
        // however long the effect keeps it. render() advances it by writing *now_.
        std::shared_ptr<double> now = now_;
        if (!contacts_->installClock(instance_, [now] { return *now; })) {
            error = "cannot install the frame clock";
            return false;
        }
    }
    return true;
}

bool EffectInstance::apply(const std::vector<ParamValue>& values, std::string& error) {
    // Stops at the first refusal; the values before it have already been sent and are not rolled
    // back.
    for (const ParamValue& v : values) {
        const unsigned index = static_cast<unsigned>(v.index);
        const FFUInt32 r =
            v.isText ? host_->setText(instance_, index, v.text.c_str()) : host_->setFloat(instance_, index, v.value);
        if (r != FF_SUCCESS) {
            error = "the effect refused a value for parameter " + std::to_string(v.index);
            return false;
        }
    }
    return true;
}

float barPhaseAt(double seconds, double bpm) {
    // A bar of four beats lasts 240 / bpm seconds: 5 s at 120 bpm is 2.5 bars, phase 0.5. floor()
    // also wraps negative times forwards, so -0.5 s gives 0.75.
    const double bars = seconds * bpm / 240.0;
    return static_cast<float>(bars - std::floor(bars));
}

bool EffectInstance::render(const InputTexture* input, double seconds, double bpm, std::string& error) {
    if (!instance_) {
        error = "no effect instance";
        return false;
    }
    // A driver that never finishes a variant only costs determinism, not the render.
    if (contacts_->waitForBackgroundWork) contacts_->waitForBackgroundWork(instance_, kBackgroundWorkLimit);
    *now_ = seconds;
    // Sends the time just stored for the installed clock, since a module without that contact
    // learns it only from this call.
    host_->setTime(instance_, seconds);
    if (bpm > 0) host_->setBeatInfo(instance_, static_cast<float>(bpm), barPhaseAt(seconds, bpm));
    return draw(input, error);
}

bool EffectInstance::renderLive(const InputTexture* input, double bpm, float barPhase, std::string& error,
                                unsigned target) {
    if (!instance_) {
        error = "no effect instance";
        return false;
    }
    if (bpm > 0) host_->setBeatInfo(instance_, static_cast<float>(bpm), barPhase);
    return draw(input, error, target);
}

bool EffectInstance::draw(const InputTexture* input, std::string& error, unsigned target) {
    ffglhost::InputTexture texture;
    if (input) texture = input->describe();
    // A target of 0 means the instance's own framebuffer, so GL's default framebuffer cannot be
    // chosen this way. read() and queueRead() copy from fbo_ and do not see a frame drawn into
    // another target.
    if (host_->processFrame(instance_, input ? &texture : nullptr, target ? target : fbo_) != FF_SUCCESS) {
        error = "the effect failed to draw a frame";
        return false;
    }
    return true;
}

void EffectInstance::read(RgbaImage& frame) const {
    if (frame.width != width_ || frame.height != height_) frame.resize(width_, height_);
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // The last argument is a memory address only while no pixel-pack buffer is bound, so this
    // relies on queueRead() and takeRead() unbinding theirs.
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, frame.pixels.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
}

void EffectInstance::queueRead() {
    const GLsizeiptr bytes = static_cast<GLsizeiptr>(width_) * height_ * 4;
    if (!packBuffers_[0]) {
        glGenBuffers(2, packBuffers_);
        for (unsigned buffer : packBuffers_) {
            glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
            glBufferData(GL_PIXEL_PACK_BUFFER, bytes, nullptr, GL_STREAM_READ);
        }
    }
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, packBuffers_[nextPack_]);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // With a pack buffer bound, nullptr means offset 0 in that buffer, so the call need not wait
    // for the pixels.
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
    // A software rasteriser starts on the frame's last batch of work only when it is flushed;
    // flushed now, it runs while the next frame is prepared.
    glFlush();
    // With two reads queued this now points at the older one, so a caller must take a frame before
    // queueing a third or the older is overwritten.
    nextPack_ ^= 1;
    ++queuedReads_;
}

bool EffectInstance::takeRead(RgbaImage& frame) {
    if (frame.width != width_ || frame.height != height_) frame.resize(width_, height_);
    if (queuedReads_ == 0) return false;
    // Picks the oldest read. Frames A and B go into buffers 0 and 1 and leave nextPack_ at 0: with
    // two queued that is A's buffer, and with one left nextPack_ ^ 1 is B's.
    const unsigned buffer = packBuffers_[queuedReads_ == 2 ? nextPack_ : nextPack_ ^ 1];
    // Counted down before mapping, so a frame that cannot be mapped is given up and the next call
    // moves on.
    --queuedReads_;
    glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
    const void* pixels =
        glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, static_cast<GLsizeiptr>(frame.byteSize()), GL_MAP_READ_BIT);
    if (pixels) {
        std::memcpy(frame.pixels.data(), pixels, frame.byteSize());
        glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    return pixels != nullptr;
}

const HudOverlay* EffectInstance::hud() const {
    return instance_ && contacts_ && contacts_->drawnHud ? contacts_->drawnHud(instance_) : nullptr;
}

// The class has no destructor, so the owner calls this with the context current and the host still
// open. Names and counters are zeroed, which makes a second call harmless and lets create() start
// afresh.
void EffectInstance::destroy() {
    if (packBuffers_[0]) glDeleteBuffers(2, packBuffers_);
    packBuffers_[0] = packBuffers_[1] = 0;
    nextPack_ = queuedReads_ = 0;
    if (instance_ && host_) host_->deinstantiate(instance_);
    instance_ = nullptr;
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (colour_) glDeleteTextures(1, &colour_);
    fbo_ = colour_ = 0;
}

}  // namespace render
