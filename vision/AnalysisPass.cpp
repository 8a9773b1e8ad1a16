/*
 * Reduces each input frame to a small grid on the GPU and copies it to memory some frames later.
 * After init, a frame goes through setGridFor, ensureTarget and run, in that order, since drawing
 * and reading both use the current grid size and target. A slot with a fence holds an outstanding
 * read, and its recorded size tells whether its storage fits the grid. The GL calls need the same
 * context current throughout.
 */
#include "vision/AnalysisPass.h"

#include <cstddef>
#include <cstring>
#include <string>

#include "embedded/EmbeddedFile.h"
#include "gl/GlState.h"

bool AnalysisPass::init() {
    // GLSL needs names declared before use, so the colour source goes in front.
    const std::string fragment =
        std::string(embeddedShaders::text("colour.glsl")) + embeddedShaders::text("vision_ana.frag.glsl");
    if (!program_.build(embeddedShaders::text("fullscreen.vert.glsl"), fragment.c_str(), "vision_ana")) return false;
    ensureVertexArray(vertexArray_);
    // The four buffers are created and deleted together, so the first stands for all. A repeated
    // init keeps the existing ones.
    if (slots_[0].buffer == 0) {
        GLuint names[kSlots] = {0, 0, 0, 0};
        glGenBuffers(kSlots, names);
        for (int i = 0; i < kSlots; ++i) slots_[i].buffer = names[i];
    }
    return checkGLError("vision init");
}

// Without a fence, collect passes a slot over. Forgetting the sizes also makes queueReadback
// allocate storage again.
void AnalysisPass::dropFences(bool forgetSizes) {
    for (ReadbackSlot& s : slots_) {
        if (s.fence) glDeleteSync(s.fence);
        s.fence = nullptr;
        if (forgetSizes) s.width = s.height = 0;
    }
}

void AnalysisPass::release() {
    dropFences(false);
    if (slots_[0].buffer != 0) {
        GLuint names[kSlots];
        for (int i = 0; i < kSlots; ++i) names[i] = slots_[i].buffer;
        glDeleteBuffers(kSlots, names);
    }
    for (ReadbackSlot& s : slots_) s.buffer = 0;
    program_.release();
    target_.release();
    deleteVertexArray(vertexArray_);
    // The next setGridFor with a real size then sees a change and clears the slot sizes. Otherwise
    // newly made buffers could pass for allocated ones.
    grid_ = GridSize{};
}

bool AnalysisPass::setGridFor(int frameWidth, int frameHeight) {
    const GridSize grid = analysisGridSize(frameWidth, frameHeight);
    if (grid == grid_) return false;
    grid_ = grid;
    // Reads of the old size are useless; their buffers get new storage on next use.
    dropFences(true);
    hasData_ = false;
    // Emptied together with the flag, so cells of the old size are never read with the new
    // dimensions.
    cellData_.clear();
    return true;
}

bool AnalysisPass::ensureTarget() {
    if (!target_.ensure(grid_.width, grid_.height, GL_RGBA8, GL_NEAREST, GL_CLAMP_TO_EDGE)) return false;
    return target_.framebuffer != 0 && target_.color.texture != 0;
}

bool AnalysisPass::run(GLuint inputTexture, const AnalysisParams& params) {
    drawAndQueue(inputTexture, params);
    return collect();
}

void AnalysisPass::drawAndQueue(GLuint inputTexture, const AnalysisParams& params) {
    // A core profile refuses to draw without a vertex array, even when no attributes are used.
    glBindVertexArray(vertexArray_);
    draw(inputTexture, params);
    queueReadback();
}

void AnalysisPass::draw(GLuint inputTexture, const AnalysisParams& p) {
    glBindFramebuffer(GL_FRAMEBUFFER, target_.framebuffer);
    glViewport(0, 0, grid_.width, grid_.height);
    glUseProgram(program_.program());
    const float gw = static_cast<float>(grid_.width);
    const float gh = static_cast<float>(grid_.height);
    // One pixel is drawn per cell, so resolution and grid are the same numbers.
    glUniform2f(program_.uniformLocation("uRes"), gw, gh);
    glUniform2f(program_.uniformLocation("uGrid"), gw, gh);
    glUniform2f(program_.uniformLocation("uMaxUV"), p.maxU, p.maxV);
    glUniform1i(program_.uniformLocation("uColorMode"), p.colorMode ? 1 : 0);
    glUniform1f(program_.uniformLocation("uHue"), p.hue);
    // Zero, negative and NaN ranges all fail the comparison and are sent as 0.01.
    glUniform1f(program_.uniformLocation("uHueRange"), p.hueRange > 0.01f ? p.hueRange : 0.01f);
    program_.bindTexture("uIn", 0, inputTexture);
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

void AnalysisPass::queueReadback() {
    ReadbackSlot& s = slots_[ringIndex_];
    // Never collected in four frames: the GPU is far behind, drop that read.
    if (s.fence) {
        glDeleteSync(s.fence);
        s.fence = nullptr;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, target_.framebuffer);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, s.buffer);
    // Storage is kept while the size matches. A 64 by 36 grid takes 64 * 36 * 4 = 9216 bytes.
    if (s.width != grid_.width || s.height != grid_.height) {
        glBufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(grid_.width) * grid_.height * 4, nullptr,
                     GL_STREAM_READ);
        s.width = grid_.width;
        s.height = grid_.height;
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // With a pack buffer bound, the null pointer means offset 0 in that buffer, and the copy is
    // queued instead of waited for.
    glReadPixels(0, 0, grid_.width, grid_.height, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // Placed after the read, so a signalled fence means the copy has finished as well.
    s.fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    // Left bound, it would catch any later glReadPixels meant for plain memory.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    ringIndex_ = (ringIndex_ + 1) % kSlots;
}

bool AnalysisPass::collect() {
    bool arrived = false;
    const std::size_t rowBytes = static_cast<std::size_t>(grid_.width) * 4;
    const std::size_t bytes = rowBytes * static_cast<std::size_t>(grid_.height);
    // Oldest outstanding read first, the one just issued last, so the newest ready one wins.
    for (int i = 0; i < kSlots; ++i) {
        // If slot 2 was just queued, ringIndex_ is 3 and the order is 3, 0, 1, 2.
        ReadbackSlot& s = slots_[(ringIndex_ + i) % kSlots];
        if (!s.fence) continue;
        const GLenum status = glClientWaitSync(s.fence, 0, 0);
        // An unfinished read keeps its fence and is polled again in the next call.
        if (status != GL_ALREADY_SIGNALED && status != GL_CONDITION_SATISFIED) continue;
        glDeleteSync(s.fence);
        s.fence = nullptr;
        if (s.width != grid_.width || s.height != grid_.height) continue;
        glBindBuffer(GL_PIXEL_PACK_BUFFER, s.buffer);
        const void* mapped = glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, static_cast<GLsizeiptr>(bytes), GL_MAP_READ_BIT);
        if (mapped) {
            cellData_.resize(bytes);
            // GL rows run bottom-up; cellData rows top-down.
            const auto* src = static_cast<const std::uint8_t*>(mapped);
            for (int r = 0; r < grid_.height; ++r) {
                // In a grid 36 rows high, output row 0 comes from GL row 35 and row 35 from GL row
                // 0.
                std::memcpy(cellData_.data() + static_cast<std::size_t>(r) * rowBytes,
                            src + static_cast<std::size_t>(grid_.height - 1 - r) * rowBytes, rowBytes);
            }
            arrived = true;
        }
        glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    }
    // Stays set when nothing new arrives, so the last cells remain usable until the grid changes;
    // the return value speaks only for this call.
    if (arrived) hasData_ = true;
    return arrived;
}
