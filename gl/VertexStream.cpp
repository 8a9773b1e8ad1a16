/*
 * Records an attribute layout once in a vertex array, then refills the buffer behind it. create()
 * must come before upload(), which does nothing without a buffer. Uploads keep the buffer's name,
 * so the recorded layout stays valid even when the store grows.
 */
#include "gl/VertexStream.h"

#include <algorithm>
#include <cstdint>

namespace {
constexpr std::size_t kInitialCapacity = 4096;
}

void VertexStream::create(const std::vector<int>& counts, bool perInstance) {
    release();
    counts_ = counts;
    perInstance_ = perInstance;
    stride_ = 0;
    for (int c : counts_) stride_ += c;

    glGenVertexArrays(1, &vertexArray_);
    glGenBuffers(1, &buffer_);
    glBindVertexArray(vertexArray_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    capacity_ = kInitialCapacity;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity_), nullptr, GL_STREAM_DRAW);
    int offset = 0;
    for (std::size_t i = 0; i < counts_.size(); ++i) {
        const GLuint location = static_cast<GLuint>(i);
        glEnableVertexAttribArray(location);
        // Records the buffer now bound to GL_ARRAY_BUFFER along with the layout. Counts {2, 4}
        // give a stride of 6 floats or 24 bytes, with the second attribute at byte 8.
        glVertexAttribPointer(location, counts_[i], GL_FLOAT, GL_FALSE, stride_ * 4,
                              reinterpret_cast<const void*>(static_cast<std::uintptr_t>(offset) * 4));
        if (perInstance_) glVertexAttribDivisor(location, 1);
        offset += counts_[i];
    }
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void VertexStream::upload(const float* data, std::size_t n) {
    if (!buffer_) return;
    const std::size_t bytes = data ? n * sizeof(float) : 0;
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    // From 4096 bytes, a need of 5000 grows the store to 6144, while a need of 10000 gets exactly
    // 10000. The store does not shrink until release().
    if (capacity_ < bytes) capacity_ = std::max(capacity_ + capacity_ / 2, bytes);
    // Runs even for null data or n of 0, leaving a store with undefined contents.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity_), nullptr, GL_STREAM_DRAW);
    if (bytes > 0) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void VertexStream::release() {
    if (buffer_) glDeleteBuffers(1, &buffer_);
    if (vertexArray_) glDeleteVertexArrays(1, &vertexArray_);
    buffer_ = 0;
    vertexArray_ = 0;
    capacity_ = 0;
}
