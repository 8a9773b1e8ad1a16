#include "plugin/Sentrylume.h"

#include "plugin/SentrylumeDescriptor.h"

Sentrylume::Sentrylume() : fx::FxPlugin(kSentrylumeDescriptor) { declareParameters(); }

Sentrylume::~Sentrylume() = default;

void Sentrylume::textParameterChanged(unsigned index) {
    if (static_cast<int>(index) != p_.labelText) return;
    // The HUD rebuilds its label words from paramText(p_.labelText) here once it exists.
}
