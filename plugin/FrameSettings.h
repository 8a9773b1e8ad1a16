// The frame's parameters, read once: the resolver turns the registry's raw values into one plain
// record per stage, each value through its row's reading rule in the parameter schema. The stages
// read only their record, never the registry.
#pragma once
#include <string>
#include <vector>

#include "fx/FrameClock.h"
#include "fx/ParamRegistry.h"
#include "hud/HudSettings.h"
#include "looks/LookFrame.h"
#include "core/LookTable.h"
#include "vision/VisionSettings.h"

struct FrameSettings {
    const LookPreset* look = &kLookPresets[0];
    VisionSettings vision;
    LookFrame pass;  // the parameter fields; the frame adds its textures, size and clocks
    HudSettings hud;
};

class FrameSettingsResolver {
public:
    // The output height sets the HUD scale; the clock's beat sets the flash. The label words in
    // the result stay valid until the next call.
    const FrameSettings& resolve(const fx::ParamRegistry& params, int outputHeight, const fx::FrameClock& clock);

private:
    FrameSettings settings_;
    // "Label Text" split into words, parsed again only when the text changed.
    std::vector<std::u32string> labelWords_;
    unsigned labelRevision_ = 0;
    bool labelParsed_ = false;
};

// Declares the schema's parameters in host order.
void declareParameters(fx::ParamRegistry& params);
