// The text fragment shader samples the mipmapped atlas inside per-pixel branches, where implicit
// derivatives are undefined on real GPUs (llvmpipe happens to compute them anyway, so pixels
// cannot show the fault here). The rule is checked on the source the renderer compiles: the one
// lookup with implicit derivatives (the fill's, cheaper on llvmpipe) comes before main's first
// branch, the gradients are taken there too, and every other atlas lookup passes them explicitly.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "embedded/EmbeddedFile.h"

namespace {

std::string withoutComments(const std::string& source) {
    return std::regex_replace(std::regex_replace(source, std::regex(R"(/\*[\s\S]*?\*/)"), " "),
                              std::regex(R"(//[^\n]*)"), " ");
}

TEST(TextShaderSource, AtlasIsSampledWithImplicitGradientsOnlyBeforeAnyBranch) {
    const std::string source = withoutComments(embeddedShaders::text("text.frag.glsl"));
    ASSERT_FALSE(source.empty());
    const std::size_t mainAt = source.find("void main()");
    ASSERT_NE(mainAt, std::string::npos);
    const std::string before = source.substr(0, mainAt);
    const std::string body = source.substr(mainAt);
    std::smatch branch;
    ASSERT_TRUE(std::regex_search(body, branch, std::regex(R"(\b(if|discard|for|while|return)\b|\?)")));
    const auto firstBranch = static_cast<std::size_t>(branch.position(0));

    // Lookups whose level comes from implicit derivatives: one, in main ahead of every branch.
    const std::regex implicitLookup(R"(\btexture(Offset|Proj|ProjOffset)?\s*\()");
    EXPECT_FALSE(std::regex_search(before, implicitLookup));
    std::smatch implicit;
    ASSERT_TRUE(std::regex_search(body, implicit, implicitLookup));
    EXPECT_LT(static_cast<std::size_t>(implicit.position(0)), firstBranch);
    EXPECT_FALSE(std::regex_search(body.substr(firstBranch), implicitLookup));
    EXPECT_TRUE(std::regex_search(source, std::regex(R"(\btextureGrad\s*\(\s*uAtlas)")));

    const std::size_t dx = body.find("dFdx(vTC)");
    const std::size_t dy = body.find("dFdy(vTC)");
    ASSERT_NE(dx, std::string::npos);
    ASSERT_NE(dy, std::string::npos);
    EXPECT_LT(dx, firstBranch);
    EXPECT_LT(dy, firstBranch);
}

}  // namespace
