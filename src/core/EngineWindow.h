#pragma once
// EngineWindow: the game's window and the OpenGL context it owns. Creating the window (and every
// switch between windowed and fullscreen) creates a new context; objects holding GL names are told
// through WindowFullscreenChanged so that they can rebuild them.

#include "core/WindowHooks.h"

#include "core/platform/Window.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Engine {

class EngineWindow final {
public:
    /// Opens the window with a 4.5 core context and prints the context report line.
    /// With `visible` false the window is created hidden (tests, offscreen runs). `width` and
    /// `height` are the size of the window when it is created and when it leaves fullscreen
    /// before any resize.
    /// `hooks` hear of every context the window creates, the first one included.
    explicit EngineWindow(const std::string& title = "Quorvo Space", bool visible = true, unsigned width = 1024,
                          unsigned height = 768, WindowHooks hooks = {});
    ~EngineWindow();
    EngineWindow(const EngineWindow&) = delete; // owns the context
    EngineWindow& operator=(const EngineWindow&) = delete;

    /// (Re)creates the library window and context; returns the settings the driver granted.
    epriv::platform::ContextSettings createWindow(int major, int minor, unsigned glsl);

    void setFullscreen(bool isFullscreen);
    /// Sets the icon from `rgba` (width x height pixels, 4 bytes each, top row first) and keeps
    /// it for the windows a fullscreen switch creates. Too few bytes leave the icon unchanged.
    void setIcon(unsigned width, unsigned height, std::vector<std::uint8_t> rgba);
    void setMouseCursorGrabbed(bool grabbed);
    void setMouseCursorVisible(bool visible);
    void setKeyRepeatEnabled(bool enabled);
    void setFramerateLimit(unsigned limit);
    void setVerticalSyncEnabled(bool enabled);

    [[nodiscard]] epriv::platform::Vector2u getSize() const { return window->getSize(); }
    void setSize(unsigned width, unsigned height);
    [[nodiscard]] bool hasFocus() const { return window->hasFocus(); }
    void requestFocus() { window->requestFocus(); }
    [[nodiscard]] bool isOpen() const { return window->isOpen(); }
    void close() { window->close(); }
    void display() { window->display(); }

    [[nodiscard]] bool isFullscreen() const { return fullscreen; }
    [[nodiscard]] bool isMouseCursorGrabbed() const { return mouseGrabbed; }
    [[nodiscard]] bool isMouseCursorVisible() const { return mouseCursorVisible; }
    [[nodiscard]] const epriv::platform::ContextSettings& getContextSettings() const { return contextSettings; }
    [[nodiscard]] const std::string& getTitle() const { return title; }
    /// Size to restore when leaving fullscreen: the last resize, the initial size at first.
    [[nodiscard]] epriv::platform::Vector2u getWindowedSize() const { return windowedSize; }
    void setWindowedSize(unsigned width, unsigned height) { windowedSize = {width, height}; }
    /// The window system's window (SFML's on the desktop, the canvas's on the web).
    [[nodiscard]] epriv::platform::Window& getHandle() { return *window; }
#if !defined(QUORVO_PLATFORM_WEB)
    [[nodiscard]] sf::Window& getSFMLHandle() { return *window; }
#endif

private:
    void reapplyOptions();

    std::uint32_t style = 7;
    epriv::platform::VideoMode videoMode{1024, 768, 32};
    std::string title;
    std::unique_ptr<epriv::platform::Window> window;
    epriv::platform::Vector2u windowedSize{1024, 768};
    epriv::platform::Vector2u initialSize{1024, 768};
    unsigned framerateLimit = 0;
    bool mouseCursorVisible = true;
    bool fullscreen = false;
    bool contextActive = true;
    bool vsync = false;
    bool mouseGrabbed = false;
    bool keyRepeat = true; // the window system's default for a new window
    bool visible = true;
    unsigned iconWidth = 0;
    unsigned iconHeight = 0;
    // The icon last set, given again to every re-created window.
    std::vector<std::uint8_t> iconPixels;
    WindowHooks hooks;
    int requestedMajor = 4;
    int requestedMinor = 5;
    unsigned requestedGLSL = 330;
    epriv::platform::ContextSettings contextSettings;
};

} // namespace Engine
