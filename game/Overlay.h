#pragma once
// Overlay: the game's timing report, drawn as yellow text in the window's top-left corner over
// every frame until the player hides it (Alt+X). One object, reached through `Game::overlay`.

#include "TimingGraph.h"

#include "resources/Handle.h"

#include <glm/vec3.hpp>

#include <string>

namespace Game {

class Overlay final {
public:
    /// The font of the report, relative to the asset path prefix.
    static constexpr const char* FONT_FILE = "data/Fonts/consolas.fnt";

    /// Loads the report's font (a missing file costs one line and leaves an empty font) and
    /// registers it with the resource table, which owns it from then on.
    Overlay();
    /// Shows the report with `font`, a font already registered.
    explicit Overlay(Engine::Handle font);

    /**
     * @brief Queues this frame's report for the renderer's overlay, unless hidden: the timing
     * report of the engine's debug manager (rebuilt by it once every few frames) and a line
     * break, at (10, windowHeight - 10) from the bottom-left corner, in `color`, scale 0.8,
     * depth 0.1; under it the last frames' times as bars, and with the pass table each pass's
     * time as a bar beside its line (TimingGraph). Hidden, nothing is queued and the report is
     * not asked for.
     */
    void render(unsigned windowHeight);

    /**
     * @brief Shows or hides the GPU time per pass under the report (F11). Showing it switches
     * the renderer's pass profiler on; hiding it switches the profiler off again unless the run
     * measures anyway (--profile).
     */
    void setProfileShown(bool show);

    glm::vec3 color{1.0f, 1.0f, 0.0f};
    Engine::Handle font;
    bool shown = true;
    bool profileShown = false;

private:
    // The text queued this frame, kept so that its storage is reused from frame to frame.
    std::string m_Text;
    // The frame times as bars under the text, and the passes' beside it.
    TimingGraph m_Graph;
};

/// The game's overlay: made by Game::initLogic.
inline Overlay* overlay = nullptr;

} // namespace Game
