#pragma once
// Fixture of the frame tests: the managers a frame needs, one renderer set up per suite (set-up
// takes seconds on llvmpipe), a scene with an active camera made fresh for every test, and an
// RGBA8 target the frame is finished into and read back from.

#include "core/EventManager.h"
#include "ecs/Camera.h"
#include "ecs/ComponentBody.h"
#include "ecs/ComponentCamera.h"
#include "ecs/ComponentModel.h"
#include "ecs/Scene.h"
#include "render/GBuffer.h"
#include "render/RenderManager.h"
#include "render/Renderer.h"
#include "resources/Handle.h"
#include "resources/ResourceManager.h"
#include "ecs/SceneManager.h"
#include "support/CaptureStdout.h"
#include "support/GLContext.h"

#include <GL/glew.h>
#include <SFML/Graphics/Image.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Engine::test {

/// An RGBA8 colour target with a depth-stencil buffer, read back bottom row first.
class FrameTarget {
public:
    FrameTarget(unsigned width, unsigned height) : w(width), h(height) {
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glGenTextures(1, &color);
        glBindTexture(GL_TEXTURE_2D, color);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(w), static_cast<GLsizei>(h), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, nullptr);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    ~FrameTarget() {
        glDeleteFramebuffers(1, &fbo);
        glDeleteTextures(1, &color);
    }
    FrameTarget(const FrameTarget&) = delete;
    FrameTarget& operator=(const FrameTarget&) = delete;

    [[nodiscard]] std::vector<std::uint8_t> pixels() const {
        std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * h * 4);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h), GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        return out;
    }

    unsigned w, h;
    GLuint fbo = 0;
    GLuint color = 0;
};

/// One texel of a float read-back.
struct Texel {
    float r, g, b, a;
};

class FrameTest : public GLTest {
protected:
    static constexpr unsigned WIDTH = 160;
    static constexpr unsigned HEIGHT = 120;

    static void SetUpTestSuite() {
        if (!ensureGLContext()) return;
        events = new epriv::EventManager();
        resources = new ResourceManager();
        scenes = new SceneManager();
        manager = new epriv::RenderManager(WIDTH, HEIGHT);
        manager->onContextCreated(WIDTH, HEIGHT);
        CaptureStdout quiet;
        manager->renderer().init();
    }
    static void TearDownTestSuite() {
        {
            CaptureStdout quiet;
            delete scenes; // their skyboxes give their GL names back through the renderer's cache
            delete manager; // the renderer's teardown, with the context still current
            delete resources;
        }
        delete events;
        // The next suite of the same process makes a folder of its own.
        if (std::string& dir = madeTempDir(); !dir.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
            dir.clear();
        }
        manager = nullptr;
        scenes = nullptr;
        resources = nullptr;
        events = nullptr;
    }

    void SetUp() override {
        GLTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_NE(manager, nullptr);
        renderer().antiAliasingAlgorithm = epriv::AntiAliasingAlgorithm::None;
        renderer().lightShading = epriv::LightShading::Tiled;
        scene = new Scene("Frame" + std::to_string(++sceneCount));
        camera = std::make_unique<Camera>(60.0f, static_cast<float>(WIDTH) / HEIGHT, 0.1f, 1000.0f, *scene);
        scene->setActiveCamera(*camera);
        scenes->setCurrentScene(scene);
        target = std::make_unique<FrameTarget>(WIDTH, HEIGHT);
        while (glGetError() != GL_NO_ERROR) {}
    }
    void TearDown() override {
        target.reset();
        while (glGetError() != GL_NO_ERROR) {}
    }

    static epriv::Renderer& renderer() { return manager->renderer(); }
    static epriv::GBuffer& gbuffer() { return *renderer().gbuffer(); }

    /// A registered material whose diffuse texture is one flat colour (written once per run).
    Handle flatMaterial(const std::string& name, const sf::Color& color = sf::Color::White) {
        sf::Image image;
        image.create(4, 4, color);
        const std::string file = tempDir() + "/" + name + ".png";
        image.saveToFile(file);
        return resources->addMaterial(name, file);
    }
    /// The suite's scratch folder, made on first use (the working directory if none can be made).
    static const std::string& tempDir() {
        static const std::string workingDirectory = ".";
        std::string& dir = madeTempDir();
        if (dir.empty()) {
            std::string pattern = (std::filesystem::temp_directory_path() / "quorvo-frame-XXXXXX").string();
            if (const char* made = mkdtemp(pattern.data())) dir = made;
        }
        return dir.empty() ? workingDirectory : dir;
    }
    /// The folder mkdtemp made for the running suite; empty when there is none to remove.
    static std::string& madeTempDir() {
        static std::string dir;
        return dir;
    }

    /// Puts the camera at `eye` looking at `at`.
    void placeCamera(const glm::vec3& eye, const glm::vec3& at, const glm::vec3& up = {0.0f, 1.0f, 0.0f}) {
        camera->getComponent<ComponentBody>()->setPosition(eye);
        camera->getComponent<ComponentCamera>()->lookAt(eye, at, up);
    }

    /// Runs the scene's systems (body matrices, camera planes, culling) and renders one frame.
    void renderFrame() {
        const double dt = 0.0;
        scene->updateFrame(dt);
        renderer().render(gbuffer(), *camera, WIDTH, HEIGHT, false, true, target->fbo, 0);
        glFinish();
    }

    /// An RGBA8 pixel of the target, x from the left and y from the bottom.
    [[nodiscard]] glm::vec4 pixel(const std::vector<std::uint8_t>& image, unsigned x, unsigned y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * WIDTH + x) * 4;
        return glm::vec4(image[i], image[i + 1], image[i + 2], image[i + 3]) / 255.0f;
    }

    /// The pixel (bottom-left origin) that a world point lands on through the camera.
    [[nodiscard]] glm::uvec2 project(const glm::vec3& world) const {
        const ComponentCamera& lens = *camera->getComponent<ComponentCamera>();
        const glm::vec4 clip = lens.projectionMatrix * lens.viewMatrix * glm::vec4(world, 1.0f);
        const glm::vec2 ndc = glm::vec2(clip) / clip.w;
        return {static_cast<unsigned>((ndc.x * 0.5f + 0.5f) * WIDTH), static_cast<unsigned>((ndc.y * 0.5f + 0.5f) * HEIGHT)};
    }
    /// The light accumulated at the pixel a world point lands on (mean of red, green, blue).
    [[nodiscard]] float lightAt(const glm::vec3& world) const {
        const glm::uvec2 p = project(world);
        const Texel t = readTarget(epriv::GBufferType::Lighting, p.x, p.y);
        return (t.r + t.g + t.b) / 3.0f;
    }

    /// A texel of a geometry-buffer target read back as floats (bottom-left origin).
    static Texel readTarget(epriv::GBufferType buffer, unsigned x, unsigned y) {
        epriv::GBuffer& g = gbuffer();
        const bool small = buffer == epriv::GBufferType::Bloom || buffer == epriv::GBufferType::GodRays;
        g.start(buffer, "RGBA", !small);
        glReadBuffer(epriv::GBuffer::attachmentOf(buffer));
        Texel t{};
        glReadPixels(static_cast<GLint>(x), static_cast<GLint>(y), 1, 1, GL_RGBA, GL_FLOAT, &t.r);
        manager->bindFramebuffer(0);
        return t;
    }

    /// An entity with a plain body at `position` and a model of `mesh` with a plain material.
    EntityWrapper& addModel(Mesh* mesh, const glm::vec3& position, Handle material) {
        auto& object = objects.emplace_back(std::make_unique<EntityWrapper>(*scene));
        object->addComponent<ComponentBody>()->setPosition(position);
        object->addComponent<ComponentModel>(mesh, material);
        return *object;
    }

    static inline epriv::EventManager* events = nullptr;
    static inline ResourceManager* resources = nullptr;
    static inline SceneManager* scenes = nullptr;
    static inline epriv::RenderManager* manager = nullptr;
    static inline int sceneCount = 0;

    Scene* scene = nullptr; // owned by the resource manager
    std::unique_ptr<Camera> camera;
    std::vector<std::unique_ptr<EntityWrapper>> objects;
    std::unique_ptr<FrameTarget> target;
};

} // namespace Engine::test
