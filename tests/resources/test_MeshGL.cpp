// Mesh uploads read back from the GPU, binding through the state cache, and the rebuild after a
// context change.
#include "core/EngineWindow.h"
#include "core/EventManager.h"
#include "gl/GLContextVersion.h"
#include "physics/CollisionType.h"
#include "physics/MeshCollisionFactory.h"
#include "render/RenderManager.h"
#include "resources/Mesh.h"
#include "resources/VertexData.h"

#include "support/CaptureStdout.h"
#include "support/GLContext.h"

#include <GL/glew.h>
#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <memory>

using Engine::Mesh;
using Engine::VertexData;

namespace {

// Runs Mesh and VertexData against a live GL context and checks what reaches the driver: buffer
// bytes, vertex array state, log lines and drawn pixels. SetUp builds a fresh RenderManager whose
// state cache the binding calls go through. Most tests upload data, then read it back with
// readBack and at, or query GL directly, so that the driver's view is compared with the expected
// one. The drawing tests render into a DrawTarget and sample single pixels. The GL version is a
// global shared by the whole process, so TearDown puts it back to 45 after a test lowers it.
class MeshGL : public Engine::test::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        renderManager = std::make_unique<Engine::epriv::RenderManager>(64, 64);
        renderManager->onContextCreated(64, 64);
    }
    void TearDown() override {
        // The unbind needs the cache, so it comes before the manager that owns the cache is
        // destroyed.
        renderManager->glState().unbindVertexArray();
        renderManager.reset();
        Engine::epriv::openGLVersion = 45;
    }

    /// The bytes of `buffer` as GL holds them.
    static std::vector<std::uint8_t> readBack(GLenum target, GLuint buffer, std::size_t size) {
        std::vector<std::uint8_t> bytes(size);
        // Binds straight through GL and leaves the buffer bound. The GL_ELEMENT_ARRAY_BUFFER
        // binding belongs to the current vertex array, so reading indices back also changes the
        // array that is bound at that moment.
        glBindBuffer(target, buffer);
        glGetBufferSubData(target, 0, static_cast<GLsizeiptr>(size), bytes.data());
        return bytes;
    }
    // Copies the value out instead of casting the pointer, so the offset needs no alignment for T.
    // The caller keeps offset + sizeof(T) within the bytes, as there is no range check, and T must
    // be trivially copyable.
    template <class T> static T at(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
        T value;
        std::memcpy(static_cast<void*>(&value), bytes.data() + offset, sizeof(T));
        return value;
    }
    static GLint integer(GLenum pname) {
        // glGetIntegerv leaves the variable untouched on an error, so -1 tells a failed query from
        // a real binding of 0.
        GLint value = -1;
        glGetIntegerv(pname, &value);
        return value;
    }

    std::unique_ptr<Engine::epriv::RenderManager> renderManager;
    // Built with the fixture, so it is in place before SetUp runs. Tests that check log text
    // create a capture of their own inside it.
    Engine::test::CaptureStdout quiet;
};

} // namespace

TEST_F(MeshGL, PlaneIsFourWeldedVerticesWithSizedUvsOnTheGPU) {
    Mesh plane("Plane23", 2.0f, 3.0f, 0.0005f);
    EXPECT_TRUE(plane.isLoaded());
    EXPECT_EQ(plane.getRadiusBox(), glm::vec3(1.0f, 1.5f, 0.0f));
    // The radius is the largest half extent, max(1, 1.5, 0) = 1.5, not the distance to a corner,
    // which would be about 1.80.
    EXPECT_FLOAT_EQ(plane.getRadius(), 1.5f);

    VertexData& data = *plane.getVertexData();
    // Compares addresses: the data must refer to the shared format object, not to an equal copy.
    ASSERT_EQ(&data.format, &Engine::VertexDataNoLighting);
    ASSERT_EQ(data.counts[0], 4u);
    ASSERT_EQ(data.indices, (std::vector<std::uint16_t>{0, 1, 2, 2, 3, 0}));
    // A record is a vec3 and a vec2, 12 + 8 = 20 bytes, and four of them make 80.
    ASSERT_EQ(data.buffers[0]->size, 80);

    const auto bytes = readBack(GL_ARRAY_BUFFER, data.buffers[0]->buffer, 80);
    // The uvs run to the plane's size, here 2 by 3, not to 1, so a repeating texture tiles once
    // per unit.
    const struct {
        glm::vec3 position;
        glm::vec2 uv;
    } expected[4] = {{{-1, -1.5f, 0}, {0, 0}}, {{1, -1.5f, 0}, {2, 0}}, {{1, 1.5f, 0}, {2, 3}}, {{-1, 1.5f, 0}, {0, 3}}};
    for (std::size_t v = 0; v < 4; ++v) {
        SCOPED_TRACE(v);
        EXPECT_EQ(at<glm::vec3>(bytes, v * 20), expected[v].position);
        EXPECT_EQ(at<glm::vec2>(bytes, v * 20 + 12), expected[v].uv);
    }
    const auto indexBytes = readBack(GL_ELEMENT_ARRAY_BUFFER, data.buffers[1]->buffer, 12);
    // Byte 8 is the fifth 16-bit index (8 / 2 = 4), the 3 in {0, 1, 2, 2, 3, 0}.
    EXPECT_EQ(at<std::uint16_t>(indexBytes, 8), 3u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(MeshGL, InterleavedUploadCarriesPackedWordsInEveryRecord) {
    VertexData data(Engine::VertexDataBasic);
    const std::vector<glm::vec3> normals{{1, 0, 0}, {0, -1, 0}, {0, 0, 1}};
    std::vector<std::uint32_t> words;
    for (const auto& n : normals) words.push_back(Engine::packNormal(n));
    data.setData(0, std::vector<glm::vec3>{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    data.setData(1, std::vector<glm::vec2>{{0.25f, 0.5f}, {0.75f, 1}, {0, 0}});
    data.setData(2, words);
    data.setData(3, std::vector<std::uint32_t>{7, 8, 9});
    data.setData(4, std::vector<std::uint32_t>{10, 11}); // one short: the last record gets 0
    data.setIndices(std::vector<std::uint16_t>{2, 1, 0});
    data.sendToGPU();
    ASSERT_NE(data.vao, 0u);

    // A record takes 32 bytes: position at 0, uv at 12, then three packed words at 20, 24 and 28.
    // Record n starts at n * 32, so three records fill 96.
    const auto bytes = readBack(GL_ARRAY_BUFFER, data.buffers[0]->buffer, 96);
    EXPECT_EQ(at<glm::vec3>(bytes, 32), glm::vec3(4, 5, 6));
    EXPECT_EQ(at<glm::vec2>(bytes, 32 + 12), glm::vec2(0.75f, 1));
    // x sits in bits 0 to 9, y in 10 to 19 and z in 20 to 29, as signed ten-bit values. 1 becomes
    // 511 (0x1FF). For y = -1 the field holds 0x201 = 513, which is 513 - 1024 = -511, and 0x201
    // << 10 gives 0x00080400.
    EXPECT_EQ(at<std::uint32_t>(bytes, 0 + 20), 0x000001FFu);
    EXPECT_EQ(at<std::uint32_t>(bytes, 32 + 20), 0x00080400u);
    EXPECT_EQ(at<std::uint32_t>(bytes, 64 + 20), 0x1FF00000u);
    EXPECT_EQ(at<std::uint32_t>(bytes, 64 + 24), 9u);
    EXPECT_EQ(at<std::uint32_t>(bytes, 32 + 28), 11u);
    EXPECT_EQ(at<std::uint32_t>(bytes, 64 + 28), 0u);

    // The vertex array captured the packed attribute description.
    renderManager->glState().bindVertexArray(data.vao);
    GLint components = 0, type = 0, normalized = 0, stride = 0;
    // These queries read the vertex array that is bound now, hence the bind just before them.
    glGetVertexAttribiv(2, GL_VERTEX_ATTRIB_ARRAY_SIZE, &components);
    glGetVertexAttribiv(2, GL_VERTEX_ATTRIB_ARRAY_TYPE, &type);
    glGetVertexAttribiv(2, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &normalized);
    glGetVertexAttribiv(2, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
    // GL_BGRA takes the place of a component count and swaps the first and third components. The
    // low ten bits, which hold x, therefore arrive as the third one, and a shader has to read
    // .zyx.
    EXPECT_EQ(components, GL_BGRA);
    EXPECT_EQ(type, GL_INT_2_10_10_10_REV);
    EXPECT_EQ(normalized, GL_TRUE);
    EXPECT_EQ(stride, 32);
    EXPECT_EQ(integer(GL_ELEMENT_ARRAY_BUFFER_BINDING), static_cast<GLint>(data.buffers[1]->buffer));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(MeshGL, DynamicReuploadStaysInPlaceUntilItGrows) {
    VertexData data(Engine::VertexDataPositionsOnly);
    data.setData(0, std::vector<glm::vec3>{{1, 1, 1}, {2, 2, 2}});
    data.setIndices(std::vector<std::uint16_t>{0, 1, 0});
    data.sendToGPU();
    // Both later reads use this saved name, so the larger upload also has to land in the same
    // buffer object.
    const GLuint name = data.buffers[0]->buffer;

    // The third argument sends the change to the GPU at once, with no second sendToGPU. One vertex
    // overwrites the first 12 bytes of the 24-byte store.
    data.setData(0, std::vector<glm::vec3>{{3, 3, 3}}, true);
    EXPECT_EQ(data.buffers[0]->size, 24); // the store kept its size
    EXPECT_EQ(at<glm::vec3>(readBack(GL_ARRAY_BUFFER, name, 12), 0), glm::vec3(3, 3, 3));

    // Three vertices need 3 * 12 = 36 bytes, more than the 24 available, so the store has to grow.
    data.setData(0, std::vector<glm::vec3>{{4, 4, 4}, {5, 5, 5}, {6, 6, 6}}, true);
    EXPECT_EQ(data.buffers[0]->size, 36);
    EXPECT_EQ(at<glm::vec3>(readBack(GL_ARRAY_BUFFER, name, 36), 24), glm::vec3(6, 6, 6));
}

TEST_F(MeshGL, BlockModeUpdatesOnlyTheChangedBlock) {
    // The change is made on a copy because the shared format serves other meshes. The copy is
    // declared before the data that refers to it, so it outlives that data.
    Engine::VertexDataFormat blocks = Engine::VertexDataNoLighting;
    // Despite the flag's name, true selects whole blocks, one attribute after another: two
    // positions in bytes 0 to 23, then two uvs in bytes 24 to 39.
    blocks.interleavingType = true;
    VertexData data(blocks);
    data.setData(0, std::vector<glm::vec3>{{1, 2, 3}, {4, 5, 6}});
    data.setData(1, std::vector<glm::vec2>{{0, 1}, {2, 3}});
    data.setIndices(std::vector<std::uint16_t>{0, 1, 1});
    data.sendToGPU();
    ASSERT_EQ(data.buffers[0]->size, 40);

    data.setData(1, std::vector<glm::vec2>{{7, 8}, {9, 10}}, true);
    const auto bytes = readBack(GL_ARRAY_BUFFER, data.buffers[0]->buffer, 40);
    // The second position lies directly before the uv block, so it would show a write that started
    // too early.
    EXPECT_EQ(at<glm::vec3>(bytes, 12), glm::vec3(4, 5, 6));
    EXPECT_EQ(at<glm::vec2>(bytes, 24), glm::vec2(7, 8));
    EXPECT_EQ(at<glm::vec2>(bytes, 32), glm::vec2(9, 10));

    renderManager->glState().bindVertexArray(data.vao);
    void* pointer = nullptr;
    glGetVertexAttribPointerv(1, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    // With a buffer bound, the attribute pointer is a byte offset: the uv block starts after 2 *
    // 12 = 24 bytes.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pointer), 24u);
}

TEST_F(MeshGL, UnloadKeepsTheCollisionDataLiveShapesPointInto) {
    Engine::test::CaptureStdout quiet;
    Mesh mesh("Ground", 4.0f, 4.0f);
    ASSERT_TRUE(mesh.isLoaded());
    const Engine::epriv::MeshCollisionFactory* factory = Engine::epriv::collisionFactoryOf(mesh);
    ASSERT_NE(factory, nullptr);
    ASSERT_NE(factory->bvhShape(), nullptr);
    // Declared after the mesh, so the shape is destroyed first and does not outlive the triangles
    // it points into.
    const Engine::epriv::ShapePtr ground = Engine::epriv::buildShape(&mesh, Engine::CollisionType::TriangleShapeStatic);
    ASSERT_EQ(ground->getShapeType(), SCALED_TRIANGLE_MESH_SHAPE_PROXYTYPE);
    // The cast is valid because the shape type was asserted on the line before.
    const auto* scaled = static_cast<const btScaledBvhTriangleMeshShape*>(ground.get());
    ASSERT_EQ(scaled->getChildShape(), factory->bvhShape());

    mesh.unload();
    EXPECT_FALSE(mesh.isLoaded());
    EXPECT_EQ(mesh.getVertexData(), nullptr);
    // The shape keeps a plain pointer to the factory's child shape. Unloading drops the vertex
    // data but must leave this same factory in place, or the live shape would dangle.
    EXPECT_EQ(mesh.collisionData(), factory) << "the shape's triangles were freed under it";
    EXPECT_EQ(scaled->getChildShape(), factory->bvhShape());
}

TEST_F(MeshGL, BindAndUnbindGoThroughTheCache) {
    Mesh plane("BindPlane", 1.0f, 1.0f);
    const GLuint vao = plane.getVertexData()->vao;
    ASSERT_NE(vao, 0u);
    // GL and the cache are both asked after each step. If they disagreed, the cache could skip a
    // bind that is really needed.
    plane.bind();
    EXPECT_EQ(integer(GL_VERTEX_ARRAY_BINDING), static_cast<GLint>(vao));
    EXPECT_EQ(renderManager->glState().vertexArray(), vao);
    plane.unbind();
    EXPECT_EQ(integer(GL_VERTEX_ARRAY_BINDING), 0);
    EXPECT_EQ(renderManager->glState().vertexArray(), 0u);
}

TEST_F(MeshGL, WithoutVertexArraysBindingSetsBuffersAndPointers) {
    // Set before the mesh is built, because the upload decides by version whether to make a vertex
    // array; here the mesh ends up with vao 0.
    Engine::epriv::openGLVersion = 21;
    // A core context needs some vertex array for attribute state; stand-in for the default one.
    GLuint scratch = 0;
    glGenVertexArrays(1, &scratch);
    renderManager->glState().bindVertexArray(scratch);

    Mesh plane("OldPlane", 1.0f, 1.0f);
    VertexData& data = *plane.getVertexData();
    EXPECT_EQ(data.vao, 0u);
    // Clears the binding behind the cache's back. The invalidate that follows makes the cache
    // forget what it believed, so bind has to set the buffers again and the checks cannot pass on
    // leftover state.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    renderManager->glState().invalidate();
    plane.bind();
    EXPECT_EQ(integer(GL_ARRAY_BUFFER_BINDING), static_cast<GLint>(data.buffers[0]->buffer));
    EXPECT_EQ(integer(GL_ELEMENT_ARRAY_BUFFER_BINDING), static_cast<GLint>(data.buffers[1]->buffer));
    GLint enabled = 0;
    glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, GL_TRUE);
    plane.unbind();
    glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, GL_FALSE);
    // Deleted through the cache, which had bound this name, so that it does not go on holding a
    // dead one.
    renderManager->glState().deleteVertexArray(scratch);
}

TEST_F(MeshGL, LoadTwiceLogsOnceAndUnloadReleasesTheData) {
    Mesh mesh;
    mesh.setName("Logged");
    {
        Engine::test::CaptureStdout out;
        mesh.load();
        // The second call finds the mesh loaded and does nothing, so one line is expected; the
        // repeated unload below follows the same rule.
        mesh.load();
        EXPECT_EQ(out.text(), "(Mesh) : Logged - loaded.\n");
    }
    Engine::test::CaptureStdout out;
    mesh.unload();
    mesh.unload();
    EXPECT_EQ(out.text(), "(Mesh) : Logged - unloaded.\n");
}

TEST_F(MeshGL, FullscreenChangeBuildsANewVertexArrayThatStillDraws) {
    Engine::epriv::EventManager events;
    Mesh plane("EventPlane", 1.0f, 1.0f);
    VertexData& data = *plane.getVertexData();
    const GLuint oldVao = data.vao;

    // A re-created context has no vertex arrays; pretend the old name now belongs to another
    // object: the mesh must not delete it.
    Engine::Event changed(Engine::EventType::WindowFullscreenChanged);
    events.dispatchEvent(changed);
    EXPECT_NE(data.vao, 0u);
    EXPECT_NE(data.vao, oldVao);
    // The context was not really replaced, so the old array still exists here. GL therefore cannot
    // hand out its name again, and a mesh that deleted it would show up in this check.
    EXPECT_EQ(glIsVertexArray(oldVao), GL_TRUE);
    plane.bind();
    // A new vertex array starts without an index buffer, so the rebuild must record that binding
    // again as well as the attributes.
    EXPECT_EQ(integer(GL_ELEMENT_ARRAY_BUFFER_BINDING), static_cast<GLint>(data.buffers[1]->buffer));
    plane.unbind();
    // The mesh has let go of the old name, so the test frees it.
    glDeleteVertexArrays(1, &oldVao);
}

namespace {

/// A small colour target and a program built from raw GL, freed even when a test fails.
struct DrawTarget {
    // Leaves its framebuffer, viewport and program current, so a draw right after construction
    // lands in the texture. Everything is bound through the cache to keep its record in step with
    // GL.
    explicit DrawTarget(Engine::epriv::GLStateCache& cache, const char* fragmentBody) : cache(cache) {
        glGenTextures(1, &texture);
        cache.bindTextureUnit(0, GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, SIZE, SIZE, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &fbo);
        cache.bindFramebuffer(fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        cache.setViewport(0, 0, SIZE, SIZE);
        // Clears alpha to 0 while the fragment bodies write 1, so alpha alone tells whether a
        // pixel was drawn.
        cache.setClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);

        // The locations follow the attribute order of the vertex formats, and .zyx undoes the
        // GL_BGRA swap of the packed normal.
        const std::string vertex = "#version 330 core\n"
                                   "layout(location = 0) in vec3 position;\n"
                                   "layout(location = 1) in vec2 uv;\n"
                                   "layout(location = 2) in vec4 normal;\n"
                                   "out vec2 UV; out vec3 Normal;\n"
                                   "void main() { UV = uv; Normal = normal.zyx; gl_Position = vec4(position, 1.0); }\n";
        const std::string fragment = std::string("#version 330 core\n"
                                                 "in vec2 UV; in vec3 Normal; out vec4 color;\n"
                                                 "void main() { ") + fragmentBody + " }\n";
        program = glCreateProgram();
        for (const auto& [type, text] : {std::pair{GL_VERTEX_SHADER, vertex}, std::pair{GL_FRAGMENT_SHADER, fragment}}) {
            const GLuint shader = glCreateShader(type);
            const char* source = text.c_str();
            glShaderSource(shader, 1, &source, nullptr);
            glCompileShader(shader);
            glAttachShader(program, shader);
            // An attached shader is merely marked for deletion here; it lives until the program
            // goes.
            glDeleteShader(shader);
        }
        glLinkProgram(program);
        cache.useProgram(program);
    }
    ~DrawTarget() {
        // The framebuffer and program are released before they are deleted, since GL keeps a
        // program alive while it is in use.
        cache.bindFramebuffer(0);
        cache.useProgram(0);
        cache.deleteProgram(program);
        cache.deleteFramebuffer(fbo);
        cache.deleteTexture(texture);
    }
    // Reads from the framebuffer bound at the time of the call, so the target must still be bound.
    // y counts from the bottom row.
    [[nodiscard]] std::array<std::uint8_t, 4> pixel(int x, int y) const {
        std::array<std::uint8_t, 4> rgba{};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    }
    static constexpr int SIZE = 32;
    // Held by reference: the target has to be gone before TearDown destroys the manager, which a
    // local variable in a test body is.
    Engine::epriv::GLStateCache& cache;
    GLuint texture = 0, fbo = 0, program = 0;
};

} // namespace

TEST_F(MeshGL, PlaneDrawsItsQuadWithInterpolatedUvs) {
    Mesh plane("DrawnPlane", 1.0f, 1.0f);
    DrawTarget target(renderManager->glState(), "color = vec4(UV, 0.0, 1.0);");
    plane.bind();
    plane.draw();
    plane.unbind();
    // The quad spans the middle half of the target: pixels 8 to 23 on each axis.
    const auto centre = target.pixel(16, 16);
    // Pixel 16 has its centre at x = 16.5 / 16 - 1 = 0.03125, so uv = 0.53125 (135 of 255).
    EXPECT_NEAR(centre[0], 135, 3);
    EXPECT_NEAR(centre[1], 135, 3);
    EXPECT_EQ(centre[3], 255);
    EXPECT_EQ(target.pixel(2, 2)[3], 0);   // outside the quad
    EXPECT_EQ(target.pixel(29, 16)[3], 0);
    // Pixel 8 has its centre at 8.5 / 16 - 1 = -0.46875, which gives uv 0.03125, about 8 of 255.
    const auto nearOrigin = target.pixel(8, 8);
    EXPECT_LE(nearOrigin[0], 12); // uv near (0, 0) in the lower left corner
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(MeshGL, PackedNormalsReachTheShaderAsUnitVectors) {
    // One triangle covering the target, its normal packed as (0, -1, 0) and read back swizzled.
    VertexData data(Engine::VertexDataBasic);
    // The corners at 3 lie far outside the view, so after clipping this one triangle covers the
    // whole -1 to 1 square.
    data.setData(0, std::vector<glm::vec3>{{-1, -1, 0}, {3, -1, 0}, {-1, 3, 0}});
    data.setData(1, std::vector<glm::vec2>(3, glm::vec2(0.0f)));
    data.setData(2, std::vector<std::uint32_t>(3, Engine::packNormal({0, -1, 0})));
    data.setData(3, std::vector<std::uint32_t>(3, 0u));
    data.setData(4, std::vector<std::uint32_t>(3, 0u));
    data.setIndices(std::vector<std::uint16_t>{0, 1, 2});
    data.sendToGPU();
    // An RGBA8 target cannot store negative values, so -1 to 1 is mapped to 0 to 1: 0 becomes
    // about 128 and -1 becomes 0.
    DrawTarget target(renderManager->glState(), "color = vec4(Normal * 0.5 + 0.5, 1.0);");
    data.bind();
    // The null pointer means offset 0 in the index buffer that data.bind() made current.
    glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, nullptr);
    data.unbind();
    const auto rgba = target.pixel(10, 20);
    EXPECT_NEAR(rgba[0], 128, 2); // x = 0
    EXPECT_NEAR(rgba[1], 0, 2);   // y = -1
    EXPECT_NEAR(rgba[2], 128, 2); // z = 0
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(MeshGL, DestroyingALoadedMeshLogsItsUnloadAndFreesItsNames) {
    // The names are copied out because the mesh that holds them is destroyed at the end of the
    // inner block, and GL is asked about them afterwards.
    GLuint vbo = 0, vao = 0;
    Engine::test::CaptureStdout out;
    {
        Mesh plane("Doomed", 1.0f, 1.0f);
        vbo = plane.getVertexData()->buffers[0]->buffer;
        vao = plane.getVertexData()->vao;
    }
    EXPECT_EQ(out.text(), "(Mesh) : Doomed - loaded.\n(Mesh) : Doomed - unloaded.\n");
    EXPECT_EQ(glIsBuffer(vbo), GL_FALSE);
    EXPECT_EQ(glIsVertexArray(vao), GL_FALSE);
}
