#pragma once
// ImageFwd: the platform's image type declared without its definition, for headers that only
// pass images by reference (core/platform/Image.h defines it).

#if defined(QUORVO_PLATFORM_WEB)
namespace Engine::epriv::platform {
class Image;
} // namespace Engine::epriv::platform
#else
namespace sf {
class Image;
} // namespace sf

namespace Engine::epriv::platform {
using Image = sf::Image;
} // namespace Engine::epriv::platform
#endif
