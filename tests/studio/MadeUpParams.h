// Parameter descriptions as an effect reports them, made up for models built without an effect.
#pragma once
#include <string>
#include <vector>

#include "tools/host/ParamDesc.h"

namespace studiotest {

// Option elements take the values 0, 1, 2... in the order given.
inline ffglhost::ParamDesc madeUpParam(int index, const std::string& name, FFUInt32 type,
                                       const std::vector<std::string>& labels = {}) {
    ffglhost::ParamDesc m;
    m.index = index;
    m.name = name;
    m.ffglType = type;
    m.kind = ffglhost::kindOfFfglType(type);
    for (std::size_t i = 0; i < labels.size(); ++i) {
        m.optionLabels.push_back(labels[i]);
        m.optionValues.push_back(static_cast<float>(i));
    }
    return m;
}

}  // namespace studiotest
