// A set of programs keyed by their defines: each variant draws with its own defines, the general
// program draws whatever no variant can (variants off, a variant that failed, an index outside the
// table, a driver without background compilation), and the list of sets answers for each set
// that joined it for as long as the set lives.
#include <memory>
#include <string>
#include <vector>

#include "core/Messages.h"
#include "gl/ProgramVariants.h"
#include "tests/support/FloatDraw.h"
#include "tests/support/GlTestFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/WaitForBuilds.h"

namespace {

constexpr char kVertex[] =
    "void main() { gl_Position = vec4(vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0), 0.0, "
    "1.0); }\n";
// Draws its VALUE code; the general program has none and draws 100. BROKEN makes a stage that
// does not compile.
constexpr char kBody[] =
    "#ifndef VALUE\n#define VALUE 100\n#endif\n"
    "#ifdef BROKEN\nthis is not glsl\n#endif\n"
    "out vec4 o;\nvoid main() { o = vec4(float(VALUE), 0.0, 0.0, 1.0); }\n";
constexpr int kGeneralValue = 100;
constexpr int kValues[] = {10, 20, 30};
constexpr int kValueVariants = 3;
constexpr int kBrokenVariant = kValueVariants;  // the last entry of the table

std::string fragment(const GlslDefines& defines) { return defines.text() + kBody; }

std::vector<GlslDefines> table() {
    std::vector<GlslDefines> t(kValueVariants + 1);
    for (int i = 0; i < kValueVariants; ++i) t[i].code("VALUE", kValues[i]);
    t[kBrokenVariant].code("BROKEN", 1);
    return t;
}

// What the program drawing `index` writes.
float drawn(ProgramVariants& set, int index) {
    glUseProgram(set.programFor(index).program());
    const std::vector<float> px = testgl::drawFloats(1, 1);
    glUseProgram(0);
    return px[0];
}

class ProgramVariantsTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        ASSERT_TRUE(set_.build("variants-test", kVertex, fragment, table(), &builds_));
        ASSERT_TRUE(testgl::waitForBuilds(builds_)) << "variants not compiled within a minute";
    }
    void TearDown() override {
        set_.release();
        GlTest::TearDown();
    }

    LogCapture log_;  // the broken variant's compile failure
    BackgroundBuilds builds_;
    ProgramVariants set_;
};

TEST_F(ProgramVariantsTest, EachVariantDrawsWithItsOwnDefines) {
    if (!ProgramVariants::driverCompilesInBackground())
        GTEST_SKIP() << "the driver does not compile in the background; only the general program draws";
    ASSERT_TRUE(set_.started());
    ASSERT_EQ(set_.count(), kValueVariants + 1);
    for (int i = 0; i < kValueVariants; ++i) {
        SCOPED_TRACE("variant " + std::to_string(i));
        EXPECT_EQ(set_.defines(i).text(), "#define VALUE " + std::to_string(kValues[i]) + "\n");
        ASSERT_TRUE(set_.ready(i));
        EXPECT_NE(&set_.programFor(i), &set_.general());
        EXPECT_EQ(drawn(set_, i), static_cast<float>(kValues[i]));
    }
}

TEST_F(ProgramVariantsTest, TheGeneralProgramDrawsWhatNoVariantCan) {
    const bool background = set_.started();
    EXPECT_EQ(background, ProgramVariants::driverCompilesInBackground());
    struct Case {
        const char* what;
        int index;
        bool enabled;
    };
    const Case cases[] = {
        {"variants off", 0, false},
        {"variants off, last value", kValueVariants - 1, false},
        {"a variant that failed", kBrokenVariant, true},
        {"no variant for the case", -1, true},
        {"past the table", kBrokenVariant + 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_.setEnabled(c.enabled);
        EXPECT_EQ(&set_.programFor(c.index), &set_.general());
        EXPECT_EQ(drawn(set_, c.index), static_cast<float>(kGeneralValue));
    }
    set_.setEnabled(true);
    EXPECT_FALSE(set_.ready(kBrokenVariant));
    if (background) {
        // The failure is logged under the set's name, as for any program.
        const std::string prefix = LogCapture::line(msg::kProgramLinkFailed, "variants-test", "");
        int failures = 0;
        for (const std::string& line : log_.lines()) failures += line.rfind(prefix, 0) == 0 ? 1 : 0;
        EXPECT_EQ(failures, 1);
    }
    if (!background) {
        // Nothing but the general program exists: every entry of the table draws with it.
        for (int i = 0; i < kValueVariants; ++i) EXPECT_EQ(drawn(set_, i), static_cast<float>(kGeneralValue)) << i;
    }
}

TEST_F(ProgramVariantsTest, TheListAnswersForEachSetThatJoinedItWhileTheSetLives) {
    EXPECT_EQ(builds_.sets(), 1);
    // Building again with the same list does not count the set twice.
    ASSERT_TRUE(set_.build("variants-test", kVertex, fragment, table(), &builds_));
    EXPECT_EQ(builds_.sets(), 1);
    {
        ProgramVariants other;
        ASSERT_TRUE(other.build("variants-test", kVertex, fragment, table(), &builds_));
        EXPECT_EQ(builds_.sets(), 2);
        ASSERT_TRUE(testgl::waitForBuilds(builds_)) << "variants not compiled within a minute";
        EXPECT_FALSE(other.pending());
        other.release();
    }
    EXPECT_EQ(builds_.sets(), 1);
    EXPECT_FALSE(builds_.pending());
    // A list that goes first leaves its sets usable.
    auto list = std::make_unique<BackgroundBuilds>();
    ProgramVariants orphan;
    ASSERT_TRUE(orphan.build("variants-test", kVertex, fragment, table(), list.get()));
    list.reset();
    EXPECT_TRUE(testgl::waitForBuilds(orphan));
    orphan.release();
}

}  // namespace
