#pragma once
// ViewerEnvironment: the surroundings that light the model on show (image-based light through
// the scene's skybox, beside the head light and the sun). By default a small studio made here:
// a bright sky over a warm horizon and a dark floor, with a soft key light above and in front;
// it lights the model but the background stays the viewer's plain colour. A user's environment
// (--environment=FILE: a DDS cube map, or six images "+X,-X,+Y,-Y,+Z,-Z") is also drawn as the
// background; "none" gives no environment.
//
// Main thread only; the renderer must be set up.

#include "render/Skybox.h"

#include <SFML/Graphics/Image.hpp>

#include <array>
#include <memory>
#include <string>

namespace Viewer {

struct ViewerEnvironment {
    /// Side of each generated face, in pixels.
    static constexpr unsigned GENERATED_SIZE = 32;

    /// The six faces of the studio, in the order +X, -X, +Y, -Y, +Z, -Z.
    [[nodiscard]] static std::array<sf::Image, 6> studio(unsigned size = GENERATED_SIZE);

    /// The studio's colour towards unit direction `d` (linear 0-1 values).
    [[nodiscard]] static std::array<float, 3> studioColour(float x, float y, float z);

    /**
     * @brief The skybox `spec` names: "" for the studio, "none" for none (null), a ".dds" file,
     * or six image files separated by commas. A file that cannot be used gives the skybox's own
     * line and a sky without light. The studio's faces and a user's six images are sRGB
     * pictures; `encoding` says whether the sky reads them so (the linear colour pipeline) or
     * as they are (the designed one).
     */
    [[nodiscard]] static std::unique_ptr<Engine::Skybox>
    make(const std::string& spec, Engine::Skybox::FaceEncoding encoding = Engine::Skybox::FaceEncoding::SRGB);

    /// Whether `spec` has one of the forms `make` takes (the files are not opened).
    [[nodiscard]] static bool validSpec(const std::string& spec);
};

} // namespace Viewer
