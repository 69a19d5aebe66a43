#pragma once
// Clock: a restartable clock with microsecond resolution, for the frame's phase times.
//
// The desktop build takes SFML's clock. The web build (QUORVO_PLATFORM_WEB) has a clock of the
// same interface on std::chrono::steady_clock (core/platform/web/WebClock.h).

#if defined(QUORVO_PLATFORM_WEB)
#include "core/platform/web/WebClock.h"
#else
#include <SFML/System/Clock.hpp>

namespace Engine::epriv::platform {
using Clock = sf::Clock;
} // namespace Engine::epriv::platform
#endif
