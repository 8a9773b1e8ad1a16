// What a host may ask about one parameter without an instance: the metadata row that a
// declaration registers and that the dispatcher answers queries from.
#pragma once
#include <string>
#include <vector>

#include "ffgl/FFGL.h"

namespace ffgl {

struct ParamElement {
    std::string name;
    float value = 0.0f;
};

struct ParamInfo {
    std::string name;
    FFUInt32 type = FF_TYPE_STANDARD;
    float defaultValue = 0.0f;
    std::string defaultText;  // text and file parameters only
    RangeStruct range{0.0f, 1.0f};
    std::vector<ParamElement> elements;  // option labels and their values
    std::string group;                   // empty: not grouped
    bool visible = true;
    FFUInt32 usage = FF_USAGE_STANDARD;
};

// Text and file parameters carry a string; every other type carries a float.
inline bool isTextType(FFUInt32 type) { return type == FF_TYPE_TEXT || type == FF_TYPE_FILE; }

}  // namespace ffgl
