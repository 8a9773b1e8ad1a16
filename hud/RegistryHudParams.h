// The HUD's parameter reads served from a plugin's live parameter registry: the plugin binds each
// HUD parameter to the index it declared. An unbound parameter reads 0 (an Auto toggle, the first
// option), as a bad index does in the registry.
#pragma once
#include "fx/ParamRegistry.h"
#include "hud/HudParams.h"

class RegistryHudParams : public HudParamSource {
public:
    explicit RegistryHudParams(const fx::ParamRegistry& registry) : registry_(registry)
    {
        for (int& i : index_)
            i = -1;
    }

    void bind(HudParam param, int index)
    {
        const int p = static_cast<int>(param);
        if (p >= 0 && p < kHudParamCount)
            index_[p] = index;
    }

    float value(HudParam param) const override
    {
        const int p = static_cast<int>(param);
        return p >= 0 && p < kHudParamCount ? registry_.value(index_[p]) : 0.0f;
    }

private:
    const fx::ParamRegistry& registry_;
    int index_[kHudParamCount];
};
