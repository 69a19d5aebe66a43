/*
 * Opens the window with its OpenGL context and switches between windowed and fullscreen by
 * creating the window again. The constructor goes through createWindow, which also loads the GL
 * functions; setFullscreen reuses the settings obtained there and ends with reapplyOptions. For
 * that reason the option setters store their value in a member as well as passing it to the
 * window. The contextCreated hook runs after each creation.
 */
#include "core/EngineWindow.h"

#include "core/EngineGlobals.h"
#include "core/EventManager.h"
#include "core/platform/Display.h"
#include "gl/GLContextVersion.h"

#include <GL/glew.h>

#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Engine {

namespace {
constexpr std::uint32_t STYLE_WINDOWED = 7;   // title bar, resize, close
constexpr std::uint32_t STYLE_FULLSCREEN = 8;
} // namespace

EngineWindow::EngineWindow(const std::string& windowTitle, bool isVisible, unsigned width, unsigned height,
                           WindowHooks windowHooks)
    : title(windowTitle), initialSize(width, height), visible(isVisible), hooks(std::move(windowHooks)) {
    // The windowing library aborts without a message when there is no display to open, and
    // even an unopened library window needs one.
    if (!epriv::platform::Display::available())
        throw std::runtime_error("cannot open a window: no display (DISPLAY is unset or unreachable; "
                                 "xvfb-run gives a virtual one)");
    window = std::make_unique<epriv::platform::Window>();
    window->setActive(contextActive);
    contextSettings = createWindow(requestedMajor, requestedMinor, requestedGLSL);
    std::cout << "Using OpenGL: " << contextSettings.majorVersion << "." << contextSettings.minorVersion
              << ", with depth bits: " << contextSettings.depthBits
              << " and stencil bits: " << contextSettings.stencilBits << std::endl;
}

EngineWindow::~EngineWindow() {
    if (window && window->isOpen()) window->close();
}

epriv::platform::ContextSettings EngineWindow::createWindow(int major, int minor, unsigned glsl) {
    style = STYLE_WINDOWED;
    videoMode = epriv::platform::VideoMode(initialSize.x, initialSize.y, 32);
    windowedSize = initialSize;

    // These are wishes: the context may turn out different, so the caller gets what getSettings
    // reports at the end.
    epriv::platform::ContextSettings requested(24, 0, 0, static_cast<unsigned>(major), static_cast<unsigned>(minor),
                                  epriv::platform::ContextSettings::Core, false);
    window->create(videoMode, title, style, requested);
    if (!visible) window->setVisible(false);

    // Joins the digits: major 3 and minor 3 become "33" and then the number 33.
    epriv::openGLVersion = std::stoi(std::to_string(major) + std::to_string(minor));
    epriv::glslVersion = static_cast<int>(glsl);

    // glewInit needs the context that create has just made, and the flag must be set before it so
    // that GLEW also loads entry points a core context does not list in the old way. The hook
    // below comes later still, so it can call GL functions.
    glewExperimental = GL_TRUE;
    glewInit();
    glGetError(); // GLEW's initialisation may leave GL_INVALID_ENUM behind on core contexts

    if (hooks.contextCreated) hooks.contextCreated(videoMode.width, videoMode.height);
    return window->getSettings();
}

void EngineWindow::setFullscreen(bool isFullscreen) {
    if (fullscreen == isFullscreen) return;
    if (isFullscreen && style == STYLE_FULLSCREEN) return;
    if (!isFullscreen && style != STYLE_FULLSCREEN) return;
    // Without focus the request is dropped, not postponed: fullscreen keeps its value, so the same
    // call can be made again later.
    if (!window->hasFocus()) return;

    const auto& modes = epriv::platform::VideoMode::getFullscreenModes();
    // The way back to windowed starts from this mode too, but only its width and height are
    // replaced; its other fields stay.
    videoMode = modes.empty() ? epriv::platform::VideoMode::getDesktopMode() : modes.front();
    if (isFullscreen) {
        style = STYLE_FULLSCREEN;
    } else {
        videoMode.width = windowedSize.x;
        videoMode.height = windowedSize.y;
        style = STYLE_WINDOWED;
    }

    // Creating again replaces the old window, so mode and style must be settled by now. The
    // settings passed are those the earlier context reported, not the first request.
    window->create(videoMode, title, style, contextSettings);
    if (hooks.contextCreated) hooks.contextCreated(videoMode.width, videoMode.height);

    Event changed(EventType::WindowFullscreenChanged);
    changed.eventWindowFullscreenChanged.isFullscreen = isFullscreen;
    // Handlers run before the fullscreen member changes below, so the flag in the event is what
    // tells them the new state.
    if (epriv::Core::eventManager) epriv::Core::eventManager->dispatchEvent(changed);

    if (hooks.resizedBySwitch) hooks.resizedBySwitch(videoMode.width, videoMode.height);

    contextSettings = window->getSettings();
    fullscreen = isFullscreen;
    reapplyOptions();
}

void EngineWindow::reapplyOptions() {
    // A re-created window starts with the window system's defaults: every setting made on the old one is
    // given again.
    if (!visible) window->setVisible(false);
    window->setKeyRepeatEnabled(keyRepeat);
    if (!iconPixels.empty()) window->setIcon(iconWidth, iconHeight, iconPixels.data());
    window->setMouseCursorVisible(mouseCursorVisible);
    if (framerateLimit != 0) window->setFramerateLimit(framerateLimit);
    window->setActive(contextActive);
    window->setVerticalSyncEnabled(vsync);
    window->setMouseCursorGrabbed(mouseGrabbed);
}

void EngineWindow::setIcon(unsigned width, unsigned height, std::vector<std::uint8_t> rgba) {
    // Four bytes per pixel: a 32 by 32 icon needs 4096, and with fewer the present icon stays. The
    // cast comes before the product, which in plain unsigned could wrap for huge sizes and let a
    // short buffer through.
    if (width == 0 || height == 0 || rgba.size() < static_cast<std::size_t>(width) * height * 4) return;
    iconWidth = width;
    iconHeight = height;
    iconPixels = std::move(rgba);
    window->setIcon(iconWidth, iconHeight, iconPixels.data());
}

void EngineWindow::setMouseCursorGrabbed(bool grabbed) {
    // The member mirrors what the window was last told, so a repeated value needs no call.
    if (grabbed == mouseGrabbed) return;
    window->setMouseCursorGrabbed(grabbed);
    mouseGrabbed = grabbed;
}

void EngineWindow::setMouseCursorVisible(bool isVisible) {
    if (isVisible == mouseCursorVisible) return;
    window->setMouseCursorVisible(isVisible);
    mouseCursorVisible = isVisible;
}

// Unlike the two cursor setters, this one and the next two pass even an unchanged value on to the
// window.
void EngineWindow::setKeyRepeatEnabled(bool enabled) {
    keyRepeat = enabled;
    window->setKeyRepeatEnabled(enabled);
}

void EngineWindow::setFramerateLimit(unsigned limit) {
    framerateLimit = limit;
    window->setFramerateLimit(limit);
}

void EngineWindow::setVerticalSyncEnabled(bool enabled) {
    vsync = enabled;
    window->setVerticalSyncEnabled(enabled);
}

// Only asks for a size: windowedSize is not touched here, and EngineCore::onWindowResized deals
// with the size reported afterwards.
void EngineWindow::setSize(unsigned width, unsigned height) { window->setSize({width, height}); }

} // namespace Engine
