// The live effect: an FFGL module loaded through the host kit, one instance drawing into a
// framebuffer of the chosen output size, and the input texture it reads. Everything that reaches
// the effect goes through plugMain. All calls need the window's GL context current.
#pragma once
#include <string>
#include <vector>

#include "tools/render/EffectHost.h"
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
    bool loaded() const { return effect_.isOpen(); }
    const std::string& path() const { return effect_.modulePath(); }
    std::string pluginName() const { return effect_.host().pluginName(); }
    std::string pluginId() const { return effect_.host().pluginId(); }
    ParamModel& model() { return model_; }
    const ParamModel& model() const { return model_; }

    // (Re)creates the instance at this output size and sends it every current value.
    bool resize(int width, int height, std::string& error);
    int width() const { return instance_.exists() ? instance_.width() : 0; }
    int height() const { return instance_.exists() ? instance_.height() : 0; }
    bool hasInstance() const { return instance_.exists(); }

    void send(const std::vector<ParamValue>& changes);
    void send(const ParamValue& change) { send(std::vector<ParamValue>{change}); }
    // The plugin's display string for a parameter of the live instance.
    std::string display(unsigned index) const;

    void uploadInput(const render::RgbaImage& frame);  // bottom-up, premultiplied
    void dropInput();                                  // frames go without an input texture
    // One frame; bpm 0 sends no beat. Into `target` when given, else the instance's own output.
    bool render(double bpm, float barPhase, std::string& error, unsigned target = 0);
    unsigned outputTexture() const { return instance_.outputTexture(); }
    // The last frame, top-down with straight alpha as image files keep it.
    void readOutput(render::RgbaImage& image) const;

    // Messages the loaded effect logged since the last call (no other effect's).
    std::vector<std::string> takeLogs() { return effect_.takeLogs(); }

    void release();  // instance and GL objects; the plugin stays loaded

private:
    void unload();

    render::EffectHost effect_;
    render::EffectInstance instance_;
    render::InputTexture input_;
    bool hasInput_ = false;
    ParamModel model_;
};

}  // namespace studio
