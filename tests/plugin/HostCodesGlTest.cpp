// Host codes a 2.1 host sends that the plugin answers with nothing to report: the parameter
// events it polls every frame (46) and the optional short name (33).
#include <gtest/gtest.h>

#include "tests/plugin/PluginFixture.h"

namespace {

using builtplugin::isFail;
using plugintest::host;
using plugintest::PluginGL;

TEST(HostCodes, ShortNameIsNull) {
    const FFMixed r = host().callUInt(FF_GET_PLUGIN_SHORT_NAME, 0);
    EXPECT_EQ(r.PointerValue, nullptr);
}

// No parameter of the plugin ever changes by itself, so there are never events: the pending
// count is 0 and a buffer receives none. Without an instance the call fails.
TEST_F(PluginGL, ParameterEventsAreNeverPending) {
    GetParamEventsStruct query{7, nullptr};
    EXPECT_TRUE(isFail(host().callPtr(FF_GET_PARAMETER_EVENTS, &query)));
    EXPECT_EQ(query.numEvents, 7u);  // untouched

    FFInstanceID id = host().instantiate(96, 54);
    ASSERT_NE(id, nullptr);
    for (int frame = 0; frame < 2; ++frame) {
        query = GetParamEventsStruct{7, nullptr};
        EXPECT_EQ(host().callPtr(FF_GET_PARAMETER_EVENTS, &query, id).UIntValue, FF_SUCCESS);
        EXPECT_EQ(query.numEvents, 0u);

        ParamEventStruct events[4] = {{99, 0xABu}, {99, 0xABu}, {99, 0xABu}, {99, 0xABu}};
        query = GetParamEventsStruct{4, events};
        EXPECT_EQ(host().callPtr(FF_GET_PARAMETER_EVENTS, &query, id).UIntValue, FF_SUCCESS);
        EXPECT_EQ(query.numEvents, 0u);
        for (const ParamEventStruct& e : events) EXPECT_EQ(e.ParameterNumber, 99u);  // nothing written

        EXPECT_TRUE(host().setFloat(id, "Look", 3.0f));  // a host's own change raises no event
        EXPECT_EQ(host().processFrame(id, nullptr, target.fbo), FF_SUCCESS);
    }
    EXPECT_TRUE(isFail(host().callPtr(FF_GET_PARAMETER_EVENTS, nullptr, id)));
    EXPECT_EQ(host().deinstantiate(id), FF_SUCCESS);
    EXPECT_TRUE(isFail(host().callPtr(FF_GET_PARAMETER_EVENTS, &query, id)));  // stale handle
}

}  // namespace
