/*
 * Compares what a vertex stream reports about itself with what GL holds for the same buffer and
 * vertex array. The tests create a stream from a list of float counts, one per attribute, and a
 * flag for instancing, then upload floats or query the attribute state. Two of them cover the
 * edges of the lifecycle: use before creation and use after release.
 */
#include <cstdint>
#include <vector>

#include "gl/VertexStream.h"
#include "tests/support/GlTestFixture.h"

namespace {

// Asks GL instead of the stream, so a capacity that was recorded but not allocated shows up. The
// size starts at -1 so that a failed query cannot pass for a real one, and GL_ARRAY_BUFFER is left
// unbound.
GLint bufferSize(GLuint buffer) {
    GLint size = -1;
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return size;
}

using VertexStreamTest = GlTest;

TEST_F(VertexStreamTest, CapacityGrowsByHalfAgainOrToTheNeed) {
    VertexStream stream;
    stream.create({4}, false);
    EXPECT_EQ(stream.capacity(), 4096u);
    struct Step {
        std::size_t bytes, capacity;
    };
    // 5000 bytes exceed 4096, and half again is 6144, which is enough. 10000 exceed 6144, but half
    // again is only 9216, so the need itself is taken. Smaller and empty uploads never shrink the
    // buffer.
    const Step steps[] = {{1000, 4096}, {2000, 4096}, {5000, 6144}, {10000, 10000}, {0, 10000}, {400, 10000}};
    std::vector<float> data(10000 / 4, 1.5f);
    for (const Step& s : steps) {
        // The upload counts floats, not bytes, so each step's byte size must be a multiple of 4.
        stream.upload(data.data(), s.bytes / 4);
        EXPECT_EQ(stream.capacity(), s.capacity) << s.bytes;
        EXPECT_EQ(bufferSize(stream.buffer()), static_cast<GLint>(s.capacity)) << s.bytes;
    }
    // Re-creating starts over at 4096.
    stream.create({4}, false);
    EXPECT_EQ(stream.capacity(), 4096u);
    stream.release();
}

TEST_F(VertexStreamTest, UploadWritesTheFloatsFromTheStart) {
    VertexStream stream;
    stream.create({2, 1}, false);
    const std::vector<float> data = {1, 2, 3, 4, 5, 6};
    stream.upload(data.data(), data.size());
    std::vector<float> back(data.size(), 0.0f);
    glBindBuffer(GL_ARRAY_BUFFER, stream.buffer());
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, 24, back.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    EXPECT_EQ(back, data);
    stream.release();
}

TEST_F(VertexStreamTest, InstancedLayoutOfFourVec4) {
    VertexStream stream;
    stream.create({4, 4, 4, 4}, true);
    // The stream's stride counts floats, while GL reports bytes: 16 here is the 64 checked below.
    EXPECT_EQ(stream.stride(), 16);
    glBindVertexArray(stream.vertexArray());
    for (GLuint i = 0; i < 4; ++i) {
        // These start at values the checks below reject, so a query that writes nothing fails the
        // test.
        GLint enabled = 0, size = 0, stride = 0, divisor = 0, normalized = 1, type = 0, buffer = 0;
        void* pointer = nullptr;
        glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
        glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
        glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_DIVISOR, &divisor);
        glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &normalized);
        glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_TYPE, &type);
        glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer);
        glGetVertexAttribPointerv(i, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
        EXPECT_EQ(enabled, 1);
        EXPECT_EQ(size, 4);
        EXPECT_EQ(stride, 64);
        EXPECT_EQ(divisor, 1);
        EXPECT_EQ(normalized, 0);
        EXPECT_EQ(type, GL_FLOAT);
        EXPECT_EQ(static_cast<GLuint>(buffer), stream.buffer());
        // Each vec4 takes 16 bytes, so attribute 3 starts at byte 48.
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pointer), 16u * i);
    }
    glBindVertexArray(0);
    // The array buffer binding is not vertex array state, so unbinding the vertex array does not
    // clear it.
    GLint arrayBuffer = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    EXPECT_EQ(arrayBuffer, 0);
    stream.release();
}

TEST_F(VertexStreamTest, PerVertexLayoutHasNoDivisor) {
    VertexStream stream;
    stream.create({2, 3}, false);
    EXPECT_EQ(stream.stride(), 5);
    glBindVertexArray(stream.vertexArray());
    GLint divisor = -1;
    glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_DIVISOR, &divisor);
    EXPECT_EQ(divisor, 0);
    void* pointer = nullptr;
    glGetVertexAttribPointerv(1, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    // Attribute 1 follows two floats of 4 bytes each.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pointer), 8u);
    glBindVertexArray(0);
    stream.release();
}

TEST_F(VertexStreamTest, UploadIntoStreamNeverCreatedIsIgnored) {
    VertexStream stream;
    const float data[4] = {1, 2, 3, 4};
    stream.upload(data, 4);
    EXPECT_EQ(stream.buffer(), 0u);
    EXPECT_EQ(stream.capacity(), 0u);
    stream.release();
    EXPECT_EQ(stream.vertexArray(), 0u);
}

TEST_F(VertexStreamTest, ReleaseEmptiesNamesAndCapacity) {
    VertexStream stream;
    stream.create({4}, true);
    // Kept because release sets the stream's own name to 0, and glIsBuffer(0) is false regardless.
    const GLuint buffer = stream.buffer();
    stream.release();
    EXPECT_EQ(stream.buffer(), 0u);
    EXPECT_EQ(stream.vertexArray(), 0u);
    EXPECT_EQ(stream.capacity(), 0u);
    EXPECT_FALSE(glIsBuffer(buffer));
    stream.upload(nullptr, 0);  // still harmless
}

}  // namespace
