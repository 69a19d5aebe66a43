/*
 * Creates one OpenGL context per process on the first successful call and makes it current again
 * on later ones.
 */
#include "support/GLContext.h"

#include "core/EngineWindow.h"
#include "gl/GLContextVersion.h"

#include <GL/glew.h>
#include <SFML/Window/Context.hpp>

#include <cstdlib>
#include <memory>

namespace Engine::test {

bool ensureGLContext() {
    static std::unique_ptr<sf::Context> context;
    static bool ready = false;
    if (ready) return context->setActive(true);
    if (std::getenv("DISPLAY") == nullptr) return false;

    const sf::ContextSettings settings(24, 0, 0, 4, 5, sf::ContextSettings::Core);
    context = std::make_unique<sf::Context>(settings, 64, 64);
    if (!context->setActive(true)) return false;
    glewExperimental = GL_TRUE;
    if (glewInit() != GLEW_OK) return false;
    // glewInit can leave an error flag set on a core context; reading it here keeps it out of
    // later glGetError checks.
    glGetError();
    epriv::openGLVersion = 45;
    epriv::glslVersion = 330;
    ready = true;
    return true;
}

} // namespace Engine::test
