#pragma once
// Fixture of the render tests: the shared hidden context, made current, and a fresh render
// manager (with its state cache) that the code under test reaches through the engine pointer.

#include "render/RenderManager.h"
#include "support/GLContext.h"

#include <GL/glew.h>

#include <memory>

namespace Engine::test {

class RenderTest : public GLTest {
protected:
    static constexpr unsigned WINDOW_WIDTH = 64;
    static constexpr unsigned WINDOW_HEIGHT = 64;

    void SetUp() override {
        GLTest::SetUp();
        if (HasFatalFailure()) return;
        manager = std::make_unique<epriv::RenderManager>(WINDOW_WIDTH, WINDOW_HEIGHT);
        manager->onContextCreated(WINDOW_WIDTH, WINDOW_HEIGHT);
        while (glGetError() != GL_NO_ERROR) {}
    }
    void TearDown() override {
        manager.reset();
        while (glGetError() != GL_NO_ERROR) {}
    }
    static GLint integer(GLenum pname) {
        GLint value = -1;
        glGetIntegerv(pname, &value);
        return value;
    }

    std::unique_ptr<epriv::RenderManager> manager;
};

} // namespace Engine::test
