/*
 * Keeps three GL textures at the size of the analysis grid and copies CPU-side grids into them.
 * ensure() has to run before upload(), which takes its dimensions from the textures created there.
 * The mask and the background pass one after the other through the caller's staging buffer, so its
 * contents hold only until the next flip.
 */
#include "vision/VisionTextures.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "vision/MaskGate.h"

void VisionTextures::ensure(int gw, int gh, std::vector<std::uint8_t>& staging) {
    Texture2D* textures[2] = {&background_, &mask_};
    for (Texture2D* t : textures) {
        // New GL storage has undefined contents, so a fresh texture gets zeros before it can be
        // sampled; an unchanged one is skipped and keeps its picture.
        if (!t->ensure(gw, gh, GL_R8, GL_LINEAR, GL_CLAMP_TO_EDGE)) continue;
        staging.assign(static_cast<std::size_t>(t->width) * static_cast<std::size_t>(t->height), 0);
        bindTextureForUpload(t->texture);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, t->width, t->height, GL_RED, GL_UNSIGNED_BYTE, staging.data());
    }
    // One extra cell on each side: a 64 x 36 grid gets a 66 x 38 gate. gateValues_ is sized here
    // and upload() relies on that.
    if (gate_.ensure(gw + 2, gh + 2, GL_R32F, GL_LINEAR, GL_CLAMP_TO_EDGE)) {
        gateValues_.assign(static_cast<std::size_t>(gate_.width) * static_cast<std::size_t>(gate_.height), 0.0f);
        bindTextureForUpload(gate_.texture);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, gate_.width, gate_.height, GL_RED, GL_FLOAT, gateValues_.data());
    }
}

void VisionTextures::uploadFlipped(Texture2D& t, const std::uint8_t* rows, std::vector<std::uint8_t>& staging) {
    const std::size_t w = static_cast<std::size_t>(t.width);
    const int h = t.height;
    staging.resize(w * static_cast<std::size_t>(h));
    // With 36 rows, texture row 0 receives picture row 35. rows must not point into staging, which
    // may be reallocated above and is overwritten here.
    for (int r = 0; r < h; ++r)
        std::memcpy(staging.data() + static_cast<std::size_t>(r) * w, rows + static_cast<std::size_t>(h - 1 - r) * w,
                    w);
    bindTextureForUpload(t.texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, t.width, h, GL_RED, GL_UNSIGNED_BYTE, staging.data());
}

void VisionTextures::upload(const std::uint8_t* mask, const std::uint8_t* background,
                            std::vector<std::uint8_t>& staging) {
    // Without a mask the background is not uploaded either.
    if (!mask_.texture || !mask) return;
    uploadFlipped(mask_, mask, staging);
    // staging now holds the mask's rows in texture order; the blur does not mind the direction.
    if (gate_.texture && gate_.width == mask_.width + 2 && gate_.height == mask_.height + 2) {
        softenMaskBordered(staging.data(), mask_.width, mask_.height, gateValues_.data());
        bindTextureForUpload(gate_.texture);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, gate_.width, gate_.height, GL_RED, GL_FLOAT, gateValues_.data());
    }
    // Last, because this flip overwrites staging, from which the gate is softened above.
    if (background && background_.texture) uploadFlipped(background_, background, staging);
}

void VisionTextures::release() {
    background_.release();
    mask_.release();
    gate_.release();
}
