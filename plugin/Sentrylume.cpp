/*
 * Constructs the effect with its parameters already declared; GL objects wait for
 * createGLResources.
 */
#include "plugin/Sentrylume.h"

#include "plugin/SentrylumeDescriptor.h"

Sentrylume::Sentrylume() : fx::FxPlugin(kSentrylumeDescriptor) { declareParameters(params()); }

Sentrylume::~Sentrylume() = default;
