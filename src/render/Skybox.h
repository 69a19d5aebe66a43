#pragma once
// Skybox: what a scene draws behind everything, and the light it gives for image-based
// lighting. It holds three cube maps: the environment itself (from a DDS cube file or six
// images), its irradiance (the cosine-weighted sum over each hemisphere, for diffuse ambient
// light) and its prefiltered radiance (one mip level per roughness, for specular ambient light).
// The two light maps are rendered once, at construction, with the renderer's cube-map programs.
// A scene owns its skybox. Main thread only; the renderer must be set up.

#include "core/platform/ImageFwd.h"
#include "ecs/SceneSkybox.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace Engine {

class Texture;

class Skybox : public SceneSkybox {
public:
    /// How the bytes of six face images are read: as they are (`Raw`, the designed colour
    /// pipeline's sky), or as sRGB colours decoded to linear light when sampled (`SRGB`, what
    /// the linear pipeline needs; a DDS sky is always read so).
    enum class FaceEncoding { Raw, SRGB };


    static constexpr unsigned IRRADIANCE_SIZE = 32;
    static constexpr unsigned PREFILTER_SIZE = 128;
    static constexpr unsigned PREFILTER_LEVELS = 5;
    static constexpr int PREFILTER_SAMPLES = 256;

    /// A skybox from a DDS cube map file. A file that is missing or holds no cube map gives one
    /// line naming it and a skybox without maps, which draws as the background colour.
    explicit Skybox(const std::string& ddsCubeFile);
    /// A skybox from six square images of one size, in the order +X, -X, +Y, -Y, +Z, -Z.
    explicit Skybox(const std::array<std::string, 6>& faceFiles, FaceEncoding encoding = FaceEncoding::Raw);
    /// The same from decoded images (8-bit RGBA, stored as the six files are); `name` names it in the line
    /// printed when the faces are not six squares of one size.
    Skybox(const std::array<epriv::platform::Image, 6>& faces, const std::string& name, FaceEncoding encoding = FaceEncoding::Raw);
    virtual ~Skybox();
    Skybox(const Skybox&) = delete; // owns GL textures
    Skybox& operator=(const Skybox&) = delete;

    /// GL names of the three cube maps; 0 when the skybox could not be made.
    [[nodiscard]] std::uint32_t environmentMap() const;
    [[nodiscard]] std::uint32_t irradianceMap() const { return m_Irradiance; }
    [[nodiscard]] std::uint32_t prefilterMap() const { return m_Prefilter; }

    /// Whether the sky is drawn behind everything (the default); when not, the scene's
    /// background colour is, and the skybox only lights the scene.
    void setBackgroundShown(bool shown) { m_BackgroundShown = shown; }
    [[nodiscard]] bool backgroundShown() const { return m_BackgroundShown; }

protected:
    /// A skybox without maps, for derived skyboxes that draw themselves otherwise.
    Skybox();

private:
    void buildImageBasedMaps(unsigned environmentSize);
    void buildFromFaces(const std::array<epriv::platform::Image, 6>& faces, const std::string& name, FaceEncoding encoding);

    std::unique_ptr<Texture> m_EnvironmentTexture; // from a DDS file
    std::uint32_t m_Environment = 0;               // from six images
    std::uint32_t m_Irradiance = 0;
    std::uint32_t m_Prefilter = 0;
    bool m_BackgroundShown = true;
};

} // namespace Engine
