#pragma once
// EventManager: turns window events into input state and engine events, and dispatches engine
// events to their observers. Main thread only; nothing here is locked.

#include "core/Event.h"

#include "core/platform/WindowEvent.h"
#include <glm/vec2.hpp>

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

namespace Engine {
class EngineWindow;
}

namespace Engine::epriv {

class EventManager final {
public:
    EventManager();
    ~EventManager();
    EventManager(const EventManager&) = delete;            // one per engine; observers point at it
    EventManager& operator=(const EventManager&) = delete;

    /// Drains the window's event queue through handleEvent (main loop, step 2).
    void handleEvents();
    /// Applies one window event: input state, window reactions, dispatch.
    void handleEvent(const platform::Event& e);

    void subscribe(EventObserver* observer, EventType type);
    void unsubscribe(EventObserver* observer, EventType type);
    /// Calls onEvent on every observer of the event's type, in subscription order.
    void dispatchEvent(const Event& e);
    [[nodiscard]] const std::vector<EventObserver*>& observersOf(EventType type) const {
        return observers[static_cast<std::uint32_t>(type)];
    }

    // Input queries: the state left by the events handled so far in this frame.
    bool isKeyDown(std::uint32_t key);
    bool isKeyDownOnce(std::uint32_t key);
    bool isMouseButtonDown(std::uint32_t button);
    bool isMouseButtonDownOnce(std::uint32_t button);
    [[nodiscard]] const glm::vec2& getMousePosition() const { return position; }
    [[nodiscard]] const glm::vec2& getMouseDifference() const { return difference; }
    [[nodiscard]] const glm::vec2& getPreviousMousePosition() const { return previousPosition; }
    [[nodiscard]] double getMouseWheelDelta() const { return wheelDelta; }

    /// Moves the cursor to (x, y) in window coordinates; the movement counts towards `difference`.
    void setMousePosition(float x, float y);
    /// Cursor centring at the end of the logic update: back to the centre if more than a pixel away.
    void centerCursor(unsigned width, unsigned height);
    /// End-of-frame reset of the per-frame input state, with the wheel decaying by exp(-3 dt).
    void onPostUpdate(double dt);

    /// Whether the window has the input focus, as its focus events last said (`focused`);
    /// without a window the engine behaves as focused. Replaceable so that input handling can be
    /// driven without a real window.
    std::function<bool()> hasFocus;
    /// Called with every window event handleEvent applies, before it is applied; may be empty.
    std::function<void(const platform::Event&)> received;
    /// When set, handleEvents takes only the close request from the window and drops its input,
    /// focus and size events: the input comes from elsewhere (a replayed script) and the window
    /// system's own events would add to it at moments no run can repeat.
    bool windowInputIgnored = false;
    /// The user closed the window (before WindowClosed is dispatched); may be empty.
    std::function<void()> windowClosed;
    /// The user resized the window (before WindowResized is dispatched); may be empty.
    std::function<void(unsigned width, unsigned height)> windowResized;

    /// The window whose events `handleEvents` reads and whose cursor it moves; null for none.
    /// `focused` starts as the window's focus at that moment.
    void setWindow(EngineWindow* eventWindow);
    [[nodiscard]] EngineWindow* getWindow() const { return window; }

    std::unordered_map<std::uint32_t, bool> keyStatus;
    std::unordered_map<std::uint32_t, bool> mouseStatus;
    double wheelDelta = 0.0;
    glm::vec2 position{0.0f};
    glm::vec2 previousPosition{0.0f};
    glm::vec2 difference{0.0f};
    std::int32_t currentKey = -1;
    std::int32_t previousKey = -1;
    std::int32_t currentButton = -1;
    std::int32_t previousButton = -1;
    /// Whether the window has the input focus: the last focus event's word. Read once per event
    /// rather than asked of the window system, whose answer changes between any two calls.
    bool focused = false;

private:
    EngineWindow* window = nullptr;

    Event keyEvent(EventType type, std::int32_t code);
    Event mouseButtonEvent(EventType type, std::int32_t button) const;

    std::vector<std::vector<EventObserver*>> observers;
};

} // namespace Engine::epriv
