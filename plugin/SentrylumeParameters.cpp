// The host-visible parameter set comes from the schema table (core/ParamSchema.h), declared in
// its row order: the index of each declaration is the index the host uses.
#include "core/ParamSchema.h"
#include "plugin/FrameSettings.h"

void declareParameters(fx::ParamRegistry& params) {
    for (const ParamRow& entry : paramschema::kTable) params.declare(entry);
}
