#pragma once
// ViewerApp: the viewer's side of the engine's four hooks. Start-up loads the model and the
// overlay font, then builds the scene around whatever meshes loaded; every frame it reads the
// viewer's keys and queues the overlay text.
//
//   N                next animation (none after the last)      R        the first view again
//   F5               physics debug lines on and off           F6       fullscreen
//   F7 / F8 / F9     no anti-aliasing / SMAA / FXAA           F10      SSAO on and off
//   Escape           quit
//
// Main thread only.

#include "ModelInfo.h"
#include "ViewerOptions.h"

#include "engine/GameHooks.h"
#include "resources/Handle.h"

#include <string>
#include <vector>

namespace Engine {
class Font;
class Material;
class Mesh;
namespace epriv {
class Renderer;
}
} // namespace Engine

namespace Viewer {

class ViewerScene;

class ViewerApp {
public:
    /// Colour of the model's surface (sRGB), a light warm grey.
    static constexpr unsigned char SURFACE[3] = {196, 190, 182};
    static constexpr const char* FONT_FILE = "data/Fonts/consolas.fnt";

    /// `assetPrefix` is put in front of the engine's data paths (font, window icon).
    ViewerApp(ViewerOptions options, std::string assetPrefix);
    ViewerApp(const ViewerApp&) = delete; // the hooks point at it
    ViewerApp& operator=(const ViewerApp&) = delete;

    /// The four hooks, bound to this object, which must outlive the engine run.
    [[nodiscard]] Engine::GameHooks hooks();

    /// Starts loading the model's meshes and loads the font.
    void initResources();
    /**
     * @brief Builds the scene from the meshes that loaded and makes it current. With none (the
     * import failed) or an animation the model lacks, prints one line, ends the run before its
     * first frame and sets the exit code (1 and 2).
     */
    void initLogic();
    /// The viewer's keys.
    void update(const double& dt);
    /// Queues the overlay: the model line and the settings line.
    void render();

    /// 0 unless start-up failed (see initLogic).
    [[nodiscard]] int exitCode() const { return m_ExitCode; }
    /// Why the run ended early (empty when it did not): the program prints it last, after the
    /// engine's teardown lines.
    [[nodiscard]] const std::string& failure() const { return m_Failure; }
    /// Null before initLogic, and after a failed one.
    [[nodiscard]] ViewerScene* scene() const { return m_Scene; }
    [[nodiscard]] const std::vector<Engine::Mesh*>& meshes() const { return m_Meshes; }
    /// The model's name, its counts and the playing animation.
    [[nodiscard]] std::string modelLine() const;
    /// The render settings the keys change.
    [[nodiscard]] std::string settingsLine() const;

    /**
     * @brief The colour settings the options ask for: the linear pipeline with the chosen curve
     * and `options.exposure` stops (none: the light clipped at white), or, for `designed`, the
     * renderer's designed pipeline and curve with its exposure raised by those stops.
     */
    static void configureColour(Engine::epriv::Renderer& renderer, const ViewerOptions& options);

private:
    Engine::Material* makeSurfaceMaterial();
    void fail(int code, const std::string& line);

    ViewerOptions m_Options;
    std::string m_AssetPrefix;
    std::vector<Engine::Handle> m_MeshHandles;
    std::vector<Engine::Handle> m_MaterialHandles; ///< one per mesh handle with imported materials
    std::vector<Engine::Mesh*> m_Meshes;
    Engine::Font* m_Font = nullptr;
    ViewerScene* m_Scene = nullptr;
    std::string m_Failure;
    int m_ExitCode = 0;
};

} // namespace Viewer
