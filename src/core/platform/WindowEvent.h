#pragma once
// WindowEvent: the window system's events, the key and mouse-button codes and the small integer
// vectors the engine reads them with, in one place for every platform.
//
// The desktop build takes SFML's own types. The web build (QUORVO_PLATFORM_WEB) has types of the
// same shape and the same codes (core/platform/web/WebEvent.h), filled from the browser's events,
// so that input scripts, recorded runs and the game's hotkeys mean the same keys on both.

#include "core/platform/Vector2.h"

#if defined(QUORVO_PLATFORM_WEB)
#include "core/platform/web/WebEvent.h"
#else
#include <SFML/Window/Event.hpp>
#include <SFML/Window/Keyboard.hpp>
#include <SFML/Window/Mouse.hpp>

namespace Engine::epriv::platform {
using Event = sf::Event;
using Keyboard = sf::Keyboard;
using Mouse = sf::Mouse;
} // namespace Engine::epriv::platform
#endif
