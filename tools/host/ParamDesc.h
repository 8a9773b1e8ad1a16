// The one description of an effect's parameter that every host part shares (the render tool's
// catalogue and checks, the studio's panel model and presets, the tests), as a host learns it
// through plugMain, and the one value a host sends back.
#pragma once
#include <string>
#include <vector>

#include "ffgl/FFGL.h"

namespace ffglhost {

enum class ParamKind { Float, Integer, Boolean, Option, Text, Color, Event, Other };

// The parameter kind behind an FFGL type code.
ParamKind kindOfFfglType(unsigned type);

struct ParamDesc {
    int index = 0;
    std::string name;
    unsigned ffglType = 0;
    ParamKind kind = ParamKind::Other;
    float minValue = 0.0f;
    float maxValue = 1.0f;
    float defaultValue = 0.0f;              // float types
    std::string defaultText;                // text and file types
    std::vector<std::string> optionLabels;  // element names, when the effect lists elements
    std::vector<float> optionValues;        // their values
    std::string group;
    bool visible = true;
    FFUInt32 usage = 0;
};

// One value to send: a float (option element value, number, 0/1, colour component) or a text.
struct ParamValue {
    int index = -1;
    bool isText = false;
    float value = 0.0f;
    std::string text;
};

}  // namespace ffglhost
