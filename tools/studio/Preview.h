// The live effect: a plugin loaded through the black-box host, one instance drawing into a
// framebuffer of the chosen output size, and the input texture it reads. Everything that reaches
// the plugin goes through plugMain. All calls need the window's GL context current.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "tools/host/FfglHost.h"
#include "tools/render/RgbaImage.h"
#include "tools/studio/ParamModel.h"

namespace studio {

class Preview {
public:
    Preview() = default;
    ~Preview();  // releases the instance, but GL objects only in release()
    Preview(const Preview&) = delete;
    Preview& operator=(const Preview&) = delete;

    // Loads and initialises an FFGL effect; false with error set when the file is not one.
    bool load(const std::string& path, std::string& error);
    bool loaded() const { return initialised_; }
    const std::string& path() const { return path_; }
    std::string pluginName() const { return host_.pluginName(); }
    std::string pluginId() const { return host_.pluginId(); }
    ParamModel& model() { return model_; }
    const ParamModel& model() const { return model_; }

    // (Re)creates the instance at this output size and sends it every current value.
    bool resize(int width, int height, std::string& error);
    int width() const { return width_; }
    int height() const { return height_; }
    bool hasInstance() const { return instance_ != nullptr; }

    void send(const std::vector<ParamChange>& changes);
    void send(const ParamChange& change) { send(std::vector<ParamChange>{change}); }
    // The plugin's display string for a parameter of the live instance.
    std::string display(unsigned index) const;

    void uploadInput(const render::RgbaImage& frame);  // bottom-up, premultiplied
    void dropInput();                                  // frames go without an input texture
    // One frame; bpm 0 sends no beat. Into `target` when given, else the instance's own output.
    bool render(double bpm, float barPhase, std::string& error, unsigned target = 0);
    unsigned outputTexture() const { return colour_; }
    // The last frame, top-down with straight alpha as image files keep it.
    void readOutput(render::RgbaImage& image) const;

    // Messages the plugin logged since the last call.
    static std::vector<std::string> takeLogs();

    void release();  // instance and GL objects; the plugin stays loaded

private:
    void unload();

    ffglhost::FfglHost host_;
    std::string path_;
    bool initialised_ = false;
    ParamModel model_;
    FFInstanceID instance_ = nullptr;
    unsigned fbo_ = 0, colour_ = 0;
    unsigned input_ = 0;
    int inputWidth_ = 0, inputHeight_ = 0;
    bool hasInput_ = false;
    int width_ = 0, height_ = 0;
};

}  // namespace studio
