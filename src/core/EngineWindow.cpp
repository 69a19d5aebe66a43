#include "core/EngineWindow.h"

#include "core/EngineGlobals.h"
#include "core/EngineCore.h"
#include "core/EventManager.h"
#include "core/platform/Display.h"
#include "render/RenderManager.h"

#include <GL/glew.h>
#include <SFML/Graphics/Image.hpp>

#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>

namespace Engine {

namespace {
constexpr std::uint32_t STYLE_WINDOWED = 7;   // title bar, resize, close
constexpr std::uint32_t STYLE_FULLSCREEN = 8;
} // namespace

EngineWindow::EngineWindow(const std::string& windowTitle, bool isVisible)
    : title(windowTitle), visible(isVisible) {
    // The windowing library aborts without a message when there is no display to open, and
    // even an unopened library window needs one.
    if (!epriv::platform::Display::available())
        throw std::runtime_error("cannot open a window: no display (DISPLAY is unset or unreachable; "
                                 "xvfb-run gives a virtual one)");
    window = std::make_unique<sf::Window>();
    window->setActive(contextActive);
    contextSettings = createWindow(requestedMajor, requestedMinor, requestedGLSL);
    std::cout << "Using OpenGL: " << contextSettings.majorVersion << "." << contextSettings.minorVersion
              << ", with depth bits: " << contextSettings.depthBits
              << " and stencil bits: " << contextSettings.stencilBits << std::endl;
}

EngineWindow::~EngineWindow() {
    if (window && window->isOpen()) window->close();
}

sf::ContextSettings EngineWindow::createWindow(int major, int minor, unsigned glsl) {
    style = STYLE_WINDOWED;
    videoMode = sf::VideoMode(1024, 768, 32);
    windowedSize = {1024, 768};

    sf::ContextSettings requested(24, 0, 0, static_cast<unsigned>(major), static_cast<unsigned>(minor),
                                  sf::ContextSettings::Core, false);
    window->create(videoMode, title, style, requested);
    if (!visible) window->setVisible(false);

    epriv::openGLVersion = std::stoi(std::to_string(major) + std::to_string(minor));
    epriv::glslVersion = static_cast<int>(glsl);

    glewExperimental = GL_TRUE;
    glewInit();
    glGetError(); // GLEW's initialisation may leave GL_INVALID_ENUM behind on core contexts

    if (epriv::Core::renderManager) epriv::Core::renderManager->onContextCreated(videoMode.width, videoMode.height);
    return window->getSettings();
}

void EngineWindow::setFullscreen(bool isFullscreen) {
    if (fullscreen == isFullscreen) return;
    if (isFullscreen && style == STYLE_FULLSCREEN) return;
    if (!isFullscreen && style != STYLE_FULLSCREEN) return;
    if (!window->hasFocus()) return;

    const auto& modes = sf::VideoMode::getFullscreenModes();
    videoMode = modes.empty() ? sf::VideoMode::getDesktopMode() : modes.front();
    if (isFullscreen) {
        style = STYLE_FULLSCREEN;
    } else {
        videoMode.width = windowedSize.x;
        videoMode.height = windowedSize.y;
        style = STYLE_WINDOWED;
    }

    window->create(videoMode, title, style, contextSettings);
    if (epriv::Core::renderManager) epriv::Core::renderManager->onContextCreated(videoMode.width, videoMode.height);

    Event changed(EventType::WindowFullscreenChanged);
    changed.eventWindowFullscreenChanged.isFullscreen = isFullscreen;
    if (epriv::Core::eventManager) epriv::Core::eventManager->dispatchEvent(changed);

    if (epriv::Core::engine) epriv::Core::engine->onWindowResized(videoMode.width, videoMode.height, false);

    contextSettings = window->getSettings();
    fullscreen = isFullscreen;
    reapplyOptions();
}

void EngineWindow::reapplyOptions() {
    window->setMouseCursorVisible(mouseCursorVisible);
    if (framerateLimit != 0) window->setFramerateLimit(framerateLimit);
    window->setActive(contextActive);
    window->setVerticalSyncEnabled(vsync);
    window->setMouseCursorGrabbed(mouseGrabbed);
}

void EngineWindow::setIcon(const std::string& path) {
    // The icon keeps its own decoded copy; a missing file is reported once and the window keeps
    // the system icon.
    sf::Image image;
    if (!image.loadFromFile(path)) {
        std::cout << "(Window) : icon " << path << " could not be read." << std::endl;
        return;
    }
    window->setIcon(image.getSize().x, image.getSize().y, image.getPixelsPtr());
}

void EngineWindow::setMouseCursorGrabbed(bool grabbed) {
    if (grabbed == mouseGrabbed) return;
    window->setMouseCursorGrabbed(grabbed);
    mouseGrabbed = grabbed;
}

void EngineWindow::setMouseCursorVisible(bool isVisible) {
    if (isVisible == mouseCursorVisible) return;
    window->setMouseCursorVisible(isVisible);
    mouseCursorVisible = isVisible;
}

void EngineWindow::setKeyRepeatEnabled(bool enabled) { window->setKeyRepeatEnabled(enabled); }

void EngineWindow::setFramerateLimit(unsigned limit) {
    framerateLimit = limit;
    window->setFramerateLimit(limit);
}

void EngineWindow::setVerticalSyncEnabled(bool enabled) {
    vsync = enabled;
    window->setVerticalSyncEnabled(enabled);
}

void EngineWindow::setSize(unsigned width, unsigned height) { window->setSize({width, height}); }

} // namespace Engine
