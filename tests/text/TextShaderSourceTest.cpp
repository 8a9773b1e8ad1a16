// The text fragment shader samples the mipmapped atlas inside per-pixel branches, where implicit
// derivatives are undefined on real GPUs (llvmpipe happens to compute them anyway, so pixels
// cannot show the fault here). The rule is checked on the source the renderer compiles: the
// gradients are taken before main's first branch and every atlas lookup passes them explicitly.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "embedded/EmbeddedFile.h"

namespace {

std::string withoutComments(const std::string& source) {
    return std::regex_replace(std::regex_replace(source, std::regex(R"(/\*[\s\S]*?\*/)"), " "),
                              std::regex(R"(//[^\n]*)"), " ");
}

TEST(TextShaderSource, AtlasIsSampledWithExplicitGradientsTakenBeforeAnyBranch) {
    const std::string source = withoutComments(embeddedShaders::text("text.frag.glsl"));
    ASSERT_FALSE(source.empty());

    // Lookups whose level comes from implicit derivatives.
    const std::regex implicitLookup(R"(\btexture(Offset|Proj|ProjOffset)?\s*\()");
    EXPECT_FALSE(std::regex_search(source, implicitLookup));
    EXPECT_TRUE(std::regex_search(source, std::regex(R"(\btextureGrad\s*\(\s*uAtlas)")));

    const std::size_t mainAt = source.find("void main()");
    ASSERT_NE(mainAt, std::string::npos);
    const std::string body = source.substr(mainAt);
    std::smatch branch;
    ASSERT_TRUE(std::regex_search(body, branch, std::regex(R"(\b(if|discard|for|while)\b)")));
    const auto firstBranch = static_cast<std::size_t>(branch.position(0));
    const std::size_t dx = body.find("dFdx(vTC)");
    const std::size_t dy = body.find("dFdy(vTC)");
    ASSERT_NE(dx, std::string::npos);
    ASSERT_NE(dy, std::string::npos);
    EXPECT_LT(dx, firstBranch);
    EXPECT_LT(dy, firstBranch);
}

}  // namespace
