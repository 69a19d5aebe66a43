#pragma once
// Vector2: the window system's two-component integer vectors (window sizes, cursor positions,
// image sizes).
//
// The desktop build takes SFML's; the web build (QUORVO_PLATFORM_WEB) has a template of the same
// shape (core/platform/web/WebVector2.h).

#if defined(QUORVO_PLATFORM_WEB)
#include "core/platform/web/WebVector2.h"
#else
#include <SFML/System/Vector2.hpp>

namespace Engine::epriv::platform {
using Vector2u = sf::Vector2u;
using Vector2i = sf::Vector2i;
} // namespace Engine::epriv::platform
#endif
