#pragma once
// Image: 8-bit RGBA pixels in memory (rows top first) that can be made, read from and written to
// image files, and the colour that fills a new one.
//
// The desktop build takes SFML's image. The web build (QUORVO_PLATFORM_WEB) has an image of the
// same interface on stb_image and stb_image_write (core/platform/web/WebImage.h).

#include "core/platform/Vector2.h"

#if defined(QUORVO_PLATFORM_WEB)
#include "core/platform/web/WebImage.h"
#else
#include <SFML/Graphics/Color.hpp>
#include <SFML/Graphics/Image.hpp>

namespace Engine::epriv::platform {
using Image = sf::Image;
using Color = sf::Color;
} // namespace Engine::epriv::platform
#endif
