// Identity of the Sentrylume effect, shared by its registration and its base.
#pragma once
#include "fx/PluginDescriptor.h"

extern const char kSentrylumeDescription[];
extern const fx::PluginDescriptor kSentrylumeDescriptor;
