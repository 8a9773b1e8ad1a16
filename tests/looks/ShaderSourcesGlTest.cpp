// The look programs compile and link on the headless context, every stage the effect compiles
// passes the reference GLSL 4.10 core validator, and a rejected composite body is reported by
// program and stage.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "looks/CompositePass.h"
#include "looks/InkPass.h"
#include "core/LookTable.h"
#include "embedded/EmbeddedFile.h"
#include "plugin/Sentrylume.h"
#include "tests/support/EffectOptions.h"
#include "tests/support/GlTestFixture.h"
#include "tests/support/LogCapture.h"

namespace {

using LookShaderTest = GlTest;

TEST_F(LookShaderTest, CompositeAndInkProgramsBuild) {
    LogCapture log;
    CompositePass composite;
    InkPass ink;
    EXPECT_TRUE(composite.build());
    EXPECT_TRUE(ink.build());
    EXPECT_NE(composite.program().program(), 0u);
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();
    composite.release();
    ink.release();
}

TEST_F(LookShaderTest, RejectedCompositeBodyIsReportedWithProgramAndStage) {
    LogCapture log;
    CompositePass composite;
    EXPECT_FALSE(composite.build("void main() { this is not glsl }\n"));
    EXPECT_EQ(composite.program().program(), 0u);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find(LogCapture::line(msg::kShaderCompileFailed, "sentrylume-bg", "fs", "")),
              std::string::npos)
        << log.lines()[0];
    LookFrame frame;
    EXPECT_FALSE(composite.begin(frame));  // nothing to draw with
    composite.release();
}

// Every shader stage the effect compiles, captured as GL receives it while an instance sets up,
// must pass the reference GLSL 4.10 front end: strict drivers reject what Mesa lets pass.
struct CapturedStage {
    GLenum type;
    std::string source;
};
std::map<GLuint, GLenum>& stageTypes() {
    static std::map<GLuint, GLenum> types;
    return types;
}
std::vector<CapturedStage>& capturedStages() {
    static std::vector<CapturedStage> stages;
    return stages;
}
PFNGLCREATESHADERPROC realCreateShader;
PFNGLSHADERSOURCEPROC realShaderSource;
GLuint GLAPIENTRY captureCreateShader(GLenum type) {
    const GLuint shader = realCreateShader(type);
    stageTypes()[shader] = type;
    return shader;
}
void GLAPIENTRY captureShaderSource(GLuint shader, GLsizei count, const GLchar* const* strings, const GLint* lengths) {
    std::string source;
    for (GLsizei i = 0; strings && i < count; ++i)
        if (strings[i])
            source.append(strings[i], lengths && lengths[i] >= 0 ? std::size_t(lengths[i]) : std::strlen(strings[i]));
    capturedStages().push_back({stageTypes()[shader], source});
    realShaderSource(shader, count, strings, lengths);
}

// Runs glslangValidator on one file; its exit status, with its output in `log`.
int runValidator(const std::string& path, std::string& log) {
    std::string outPath = path + ".log";
    std::vector<std::string> args = {"glslangValidator", path};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, "glslangValidator", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = -1;
    if (spawned == 0) waitpid(child, &status, 0);
    std::ifstream in(outPath);
    log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::remove(outPath.c_str());
    return spawned == 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The stages GL receives while one instance sets up (the background variants included).
std::vector<CapturedStage> captureEveryStage() {
    FFGLViewportStruct viewport{0, 0, 64, 36};
    {
        // A first setup loads the effect's GL entry points, which a later capture must survive.
        Sentrylume first;
        EXPECT_EQ(first.InitGL(&viewport), FF_SUCCESS);
        first.DeInitGL();
    }
    capturedStages().clear();
    realCreateShader = __glewCreateShader;
    realShaderSource = __glewShaderSource;
    __glewCreateShader = &captureCreateShader;
    __glewShaderSource = &captureShaderSource;
    {
        Sentrylume effect;
        EXPECT_EQ(effect.InitGL(&viewport), FF_SUCCESS);
        effect.DeInitGL();
    }
    __glewCreateShader = realCreateShader;
    __glewShaderSource = realShaderSource;
    return capturedStages();
}

bool validatorInstalled() {
    std::string probe;
    return runValidator("/dev/null", probe) >= 0;
}

TEST_F(LookShaderTest, EveryShaderFileIsPartOfAStageTheEffectCompiles) {
    const std::vector<CapturedStage> stages = captureEveryStage();
    ASSERT_FALSE(stages.empty());
    // Every shader file of the project reaches GL inside some stage (text shaders included), so
    // none escapes the reference compiler below.
    for (const auto& entry : std::filesystem::directory_iterator(std::string(SENTRYLUME_SOURCE_DIR) + "/shaders")) {
        const std::string file = entry.path().filename().string();
        const std::string text = embeddedShaders::text(file.c_str());
        ASSERT_FALSE(text.empty()) << file << " is not embedded";
        bool used = false;
        for (const CapturedStage& stage : stages) used = used || stage.source.find(text) != std::string::npos;
        EXPECT_TRUE(used) << file << " is not part of any stage the effect compiles";
    }
}

// The stages fall into groups that each run as a test of their own, so that a parallel ctest
// spreads the validator runs: the composite's variants of one look each (the "Original" group
// holds the variant for frames that show the input or a plain fill), the point-cloud cell
// variants, and every other stage (the general programs of every pass, vertex stages included).
constexpr int kGeneralStages = -1;
constexpr int kCellVariants = -2;
int stageGroup(const std::string& source) {
    const std::size_t look = source.find("#define LOOK ");
    if (look != std::string::npos) return std::atoi(source.c_str() + look + std::strlen("#define LOOK "));
    if (source.find("#define DETECT ") != std::string::npos) return kCellVariants;
    return kGeneralStages;
}

class LookShaderStages : public LookShaderTest, public ::testing::WithParamInterface<int> {};

// Strict drivers reject what Mesa lets pass: every stage the effect compiles, captured as GL
// receives it while an instance sets up, must pass the reference GLSL 4.10 front end.
TEST_P(LookShaderStages, PassTheReferenceCompiler) {
    if (!validatorInstalled()) GTEST_SKIP() << "glslangValidator is not installed";
    const int group = GetParam();
    if (group != kGeneralStages && !(GLEW_KHR_parallel_shader_compile || GLEW_ARB_parallel_shader_compile))
        GTEST_SKIP() << "this driver compiles no variants";
    const std::vector<CapturedStage> stages = captureEveryStage();
    std::vector<std::string> checked;  // the fullscreen vertex stage recurs in every program
    for (std::size_t i = 0; i < stages.size(); ++i) {
        if (stageGroup(stages[i].source) != group) continue;
        if (std::find(checked.begin(), checked.end(), stages[i].source) != checked.end()) continue;
        checked.push_back(stages[i].source);
        const bool vertex = stages[i].type == GL_VERTEX_SHADER;
        const std::string path =
            testing::TempDir() + "sentrylume-stage-" + std::to_string(i) + (vertex ? ".vert" : ".frag");
        {
            std::ofstream out(path, std::ios::binary);
            out << stages[i].source;
        }
        std::string log;
        EXPECT_EQ(runValidator(path, log), 0) << (vertex ? "vertex" : "fragment") << " stage " << i << ":\n"
                                              << log << "\n"
                                              << stages[i].source.substr(0, 400);
        std::remove(path.c_str());
    }
    // A group that matches nothing (a renamed define) would pass without checking anything.
    EXPECT_FALSE(checked.empty()) << "no stage in this group";
}

std::vector<int> everyStageGroup() {
    std::vector<int> groups = {kGeneralStages, kCellVariants};
    for (int look = 0; look <= kLookOriginal; ++look) groups.push_back(look);
    return groups;
}

INSTANTIATE_TEST_SUITE_P(Groups, LookShaderStages, ::testing::ValuesIn(everyStageGroup()),
                         [](const ::testing::TestParamInfo<int>& info) -> std::string {
                             if (info.param == kGeneralStages) return "GeneralPrograms";
                             if (info.param == kCellVariants) return "PointCloudCellVariants";
                             return "CompositeVariantsOf" + testfx::lookTestName(info.param);
                         });

}  // namespace
