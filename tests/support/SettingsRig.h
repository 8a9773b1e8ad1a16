// The frame's settings as the resolver makes them from host values, without a plugin: the
// declared parameters at their defaults, any of them set as a host would set it.
#pragma once
#include <cmath>

#include "core/ParamSchema.h"
#include "ffgl/PluginManager.h"
#include "fx/FrameClock.h"
#include "fx/ParamRegistry.h"
#include "plugin/FrameSettings.h"

namespace testfx {

class SettingsRig {
public:
    SettingsRig() { declareParameters(registry_); }

    void set(ParamId id, float value, int component = 0) {
        registry_.setFloat(static_cast<unsigned>(paramHostIndex(id) + component), value);
    }
    void setText(ParamId id, const char* text) {
        bool changed = false;
        registry_.setText(static_cast<unsigned>(paramHostIndex(id)), text, changed);
    }
    // The output height is 1080: scale 1.
    const FrameSettings& resolve(int outputHeight = 1080) { return resolver_.resolve(registry_, outputHeight, clock); }
    // The HUD's settings under a look row at a HUD scale of at least 0.5 (the height that gives it).
    const HudSettings& hud(int look, float scale = 1.0f) {
        set(ParamId::Look, static_cast<float>(look));
        return resolve(static_cast<int>(std::lround(scale * 1080.0f))).hud;
    }

    fx::FrameClock clock;

private:
    CFFGLPluginManager metadata_;
    fx::ParamRegistry registry_{metadata_};
    FrameSettingsResolver resolver_;
};

}  // namespace testfx
