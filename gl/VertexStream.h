// A vertex array with one streaming buffer of interleaved float attributes, refilled every frame.
// Attribute i sits at location i with counts[i] floats. The buffer is orphaned on every upload so
// the CPU never waits for the GPU to finish reading the previous frame's data.
#pragma once
#include <cstddef>
#include <vector>

#include "gl/GL.h"

class VertexStream {
public:
    // Releases what the stream held, then builds the vertex array and a 4096-byte buffer with the
    // layout. perInstance gives every attribute a divisor of 1.
    void create(const std::vector<int>& counts, bool perInstance);
    // Replaces the buffer's content with n floats, growing the store by half again (at least to
    // the needed size) when it is too small. Ignored when the stream was never created.
    void upload(const float* data, std::size_t n);
    // Deletes buffer and vertex array if present; names and capacity become 0.
    void release();

    GLuint vertexArray() const { return vertexArray_; }
    GLuint buffer() const { return buffer_; }
    std::size_t capacity() const { return capacity_; }  // bytes of the current store
    int stride() const { return stride_; }              // floats per vertex or instance
    const std::vector<int>& counts() const { return counts_; }
    bool perInstance() const { return perInstance_; }

private:
    GLuint vertexArray_ = 0;
    GLuint buffer_ = 0;
    std::size_t capacity_ = 0;
    std::vector<int> counts_;
    int stride_ = 0;
    bool perInstance_ = false;
};
