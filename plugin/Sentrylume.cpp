#include "plugin/Sentrylume.h"

#include "plugin/SentrylumeDescriptor.h"

Sentrylume::Sentrylume() : fx::FxPlugin(kSentrylumeDescriptor) {
    declareParameters();
    bindHudParameters();
    // Hosts set every parameter to its default, which is no change for the text: the label words
    // of the default text are made here.
    hud_.setLabelText(paramText(p_.labelText));
}

Sentrylume::~Sentrylume() = default;

void Sentrylume::textParameterChanged(unsigned index) {
    if (static_cast<int>(index) != p_.labelText) return;
    hud_.setLabelText(paramText(p_.labelText));
}
