// Diagnostics reach the host's callback whole up to 1023 characters; without one they vanish.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ffgl/HostLog.h"
#include "core/Log.h"

namespace {

// The callback is a plain function with no context argument, so it stores its text here at file
// scope; SetUp empties it before each test.
std::vector<std::string> gMessages;
void FF_CALL capture(const char* text) { gMessages.emplace_back(text); }

struct LogCapture : ::testing::Test {
    void SetUp() override {
        gMessages.clear();
        SetLogCallback(&capture);
    }
    void TearDown() override { SetLogCallback(nullptr); }
};

TEST_F(LogCapture, FormatsOneLinePerMessage) {
    core::logMessage("ORVEX GL error 0x%x at %s", 0x502u, "vision init");
    ASSERT_EQ(gMessages.size(), 1u);
    EXPECT_EQ(gMessages[0], "ORVEX GL error 0x502 at vision init");
}

// "ORVEX " takes 6 of the 1023 characters, so 1017 of the 5000 letters survive. A long message is
// shortened, not dropped.
TEST_F(LogCapture, LongMessagesAreCutTo1023Characters) {
    std::string longText(5000, 'y');
    core::logMessage("ORVEX %s", longText.c_str());
    ASSERT_EQ(gMessages.size(), 1u);
    EXPECT_EQ(gMessages[0].size(), 1023u);
    EXPECT_EQ(gMessages[0].substr(0, 7), "ORVEX y");
}

// Arguments must arrive verbatim. Formatting the finished text a second time would make "%n" write
// through a missing argument.
TEST_F(LogCapture, HostTextIsNeverAFormat) {
    core::logMessage("ORVEX font '%s' failed to load", "%s%n%x");
    ASSERT_EQ(gMessages.size(), 1u);
    EXPECT_EQ(gMessages[0], "ORVEX font '%s%n%x' failed to load");
}

TEST_F(LogCapture, NullCallbackSilences) {
    // This replaces the callback that SetUp installed.
    SetLogCallback(nullptr);
    core::logMessage("ORVEX text atlas full, resetting");
    EXPECT_TRUE(gMessages.empty());
}

}  // namespace
