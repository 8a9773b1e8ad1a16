// Calls a careless or hostile host might make: each gets FF_FAIL (or null for pointer answers
// that allow it) and nothing crashes.
#include <gtest/gtest.h>

#include <cstdint>

#include "tests/plugin/PluginFixture.h"

namespace {

using builtplugin::isFail;
using plugintest::host;
using plugintest::PluginGL;

// Sends invalid codes, indices, records and handles straight through the plugin's entry point and
// expects a refusal for each. The cases move inward: first the code, then the parameter index,
// then the record pointer, then the instance handle, with the other arguments kept plausible where
// the cause of a failure must be clear. Only the last test creates a real instance and so needs
// the GL fixture; the others run without one.
TEST(PluginFailures, UnknownAndRetiredCodes) {
    // Code 46, the parameter event query, is a known code that succeeds on a live instance; it
    // belongs in this list because no instance is passed here.
    for (FFUInt32 code : {1u, 3u, 11u, 12u, 14u, 24u, 37u, 42u, 46u, 49u, 51u, 99u, 0xFFFFFFFFu})
        EXPECT_TRUE(isFail(host().callUInt(code, 0))) << "code " << code;
}

TEST(PluginFailures, BadParameterIndices) {
    // Valid indices run from 0 to 48, so 49 is the first one past the end. 0xFFFFFFFF would turn
    // into -1 in a signed comparison and slip under an upper bound check.
    const unsigned bad[] = {49u, 1000u, 0xFFFFFFFFu};
    for (unsigned i : bad) {
        SCOPED_TRACE(i);
        // A name is returned as a pointer, so failure has to be null: a host would take the bits
        // of FF_FAIL for an address and read from it.
        EXPECT_EQ(host().callUInt(FF_GET_PARAMETER_NAME, i).PointerValue, nullptr);
        EXPECT_TRUE(isFail(host().callUInt(FF_GET_PARAMETER_DEFAULT, i)));
        EXPECT_TRUE(isFail(host().callUInt(FF_GET_PARAMETER_TYPE, i)));
        EXPECT_TRUE(isFail(host().callUInt(FF_GET_NUM_PARAMETER_ELEMENTS, i)));
        EXPECT_TRUE(isFail(host().callUInt(FF_GET_PARAMETER_USAGE, i)));
        EXPECT_TRUE(isFail(host().callUInt(FF_GET_PRAMETER_VISIBILITY, i)));
        float min = 0, max = 0;
        EXPECT_EQ(host().paramRange(i, min, max), FF_FAIL);
        std::string group;
        EXPECT_EQ(host().paramGroup(i, group), FF_FAIL);
        EXPECT_EQ(host().elementName(i, 0), "");
        GetParameterElementValueStruct q{i, 0};
        EXPECT_TRUE(isFail(host().callPtr(FF_GET_PARAMETER_ELEMENT_VALUE, &q)));
    }
    // A valid parameter with an element index past its list.
    GetParameterElementValueStruct q{0, 7};
    // Parameter 0 is "Look" with seven elements, 0 to 6, so 7 is the first index past its list.
    EXPECT_TRUE(isFail(host().callPtr(FF_GET_PARAMETER_ELEMENT_VALUE, &q)));
    EXPECT_EQ(host().elementName(0, 7), "");
}

TEST(PluginFailures, NullRecords) {
    for (FFUInt32 code : {FF_GET_RANGE, FF_GET_PARAM_GROUP, FF_GET_PARAMETER_ELEMENT_VALUE, FF_INSTANTIATE_GL})
        EXPECT_TRUE(isFail(host().callPtr(code, nullptr))) << "code " << code;
    EXPECT_EQ(host().callPtr(FF_GET_PARAMETER_ELEMENT_NAME, nullptr).PointerValue, nullptr);
    char buffer[4] = {};
    GetParamGroupStruct query{};
    // Parameter 0 is valid, so the two failures below can only come from the buffer: first a real
    // address with room for 0 bytes, then room for 3 bytes at a null address.
    query.parameterNumber = 0;
    query.stringBuffer.address = buffer;
    query.stringBuffer.maxToWrite = 0;
    EXPECT_TRUE(isFail(host().callPtr(FF_GET_PARAM_GROUP, &query)));
    query.stringBuffer.address = nullptr;
    query.stringBuffer.maxToWrite = 3;
    EXPECT_TRUE(isFail(host().callPtr(FF_GET_PARAM_GROUP, &query)));
}

TEST(PluginFailures, InstanceCallsWithoutAnInstanceOrWithGarbageHandles) {
    // None of these came from an instantiate call. Reading through such an address would probably
    // crash the test process, so the plugin has to reject a handle before it uses it.
    const FFInstanceID handles[] = {nullptr, reinterpret_cast<FFInstanceID>(0x1),
                                    reinterpret_cast<FFInstanceID>(0xDEADBEEF),
                                    reinterpret_cast<FFInstanceID>(std::uintptr_t{0xFFFFFFFF})};
    // Calls that take a record get a non-null one, so that a null record cannot be the reason they
    // fail.
    SetParameterStruct set{};
    ProcessOpenGLStruct frame{};
    double seconds = 1.0;
    SetBeatinfoStruct beat{120.0f, 0.5f};
    FFGLViewportStruct viewport{0, 0, 10, 10};
    SetHostinfoStruct hostInfo{"h", "1"};
    const struct {
        FFUInt32 code;
        const void* input;
    } calls[] = {{FF_GET_PARAMETER_DISPLAY, nullptr},
                 {FF_SET_PARAMETER, &set},
                 {FF_GET_PARAMETER, nullptr},
                 {FF_GET_INPUT_STATUS, nullptr},
                 {FF_PROCESS_OPENGL, &frame},
                 {FF_DEINSTANTIATE_GL, nullptr},
                 {FF_SET_TIME, &seconds},
                 {FF_CONNECT, nullptr},
                 {FF_DISCONNECT, nullptr},
                 {FF_RESIZE, &viewport},
                 {FF_SET_BEATINFO, &beat},
                 {FF_SET_HOSTINFO, &hostInfo},
                 {FF_SET_SAMPLERATE, nullptr}};
    // Runs 4 handles times 13 calls, 52 in all, including a deinstantiate of each bad handle.
    for (FFInstanceID h : handles)
        for (const auto& c : calls) EXPECT_TRUE(isFail(host().callPtr(c.code, c.input, h))) << "code " << c.code;
}

TEST_F(PluginGL, NullRecordsOnALiveInstance) {
    FFInstanceID id = host().instantiate(96, 54);
    ASSERT_NE(id, nullptr);
    // The handle is live here, so the missing record is the only thing left to refuse.
    for (FFUInt32 code : {FF_SET_PARAMETER, FF_PROCESS_OPENGL, FF_SET_TIME, FF_SET_BEATINFO})
        EXPECT_TRUE(isFail(host().callPtr(code, nullptr, id))) << "code " << code;
    // The prototype is never an instance handle, and neither is the plugin's info record.
    EXPECT_TRUE(isFail(host().callPtr(FF_PROCESS_OPENGL, nullptr, const_cast<PluginInfoStruct*>(host().info()))));
    // Success here also shows that the refused calls did not cost the instance its valid handle.
    EXPECT_EQ(host().deinstantiate(id), FF_SUCCESS);
}

}  // namespace
