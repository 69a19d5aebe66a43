#pragma once
// Window: the window system's window with its OpenGL context, the settings a context is asked
// for and granted with, and video modes.
//
// The desktop build takes SFML's window. The web build (QUORVO_PLATFORM_WEB) has a window of the
// same interface on the page's canvas and a WebGL 2 context (core/platform/web/WebWindow.h).

#include "core/platform/WindowEvent.h"

#if defined(QUORVO_PLATFORM_WEB)
#include "core/platform/web/WebWindow.h"
#else
#include <SFML/Window/ContextSettings.hpp>
#include <SFML/Window/VideoMode.hpp>
#include <SFML/Window/Window.hpp>

namespace Engine::epriv::platform {
using Window = sf::Window;
using ContextSettings = sf::ContextSettings;
using VideoMode = sf::VideoMode;
} // namespace Engine::epriv::platform
#endif
