#pragma once
// Engine events: the 23 event kinds, the event record with its small payload, and
// EventObserver, the base of everything that subscribes to events.

#include <cstdint>

namespace Engine {

class Scene;

/// Kinds of engine event. The values index the observer table, so they never change.
enum class EventType : std::uint32_t {
    WindowResized = 0,
    // 1 and 2 are reserved and never emitted.
    WindowClosed = 3,
    WindowFullscreenChanged = 4,
    // 5 to 7 are reserved and never emitted.
    KeyPressed = 8,
    KeyReleased = 9,
    MouseButtonPressed = 10,
    MouseButtonReleased = 11,
    MouseWheelMoved = 12,
    MouseMoved = 13,
    MouseEnteredWindow = 14,
    MouseLeftWindow = 15,
    JoystickConnected = 16,
    JoystickDisconnected = 17,
    JoystickButtonPressed = 18,
    JoystickButtonReleased = 19,
    JoystickMoved = 20,
    TextEntered = 21,
    SceneChanged = 22,
};

/// Number of event kinds, and so the number of observer lists.
inline constexpr std::uint32_t EVENT_TYPE_COUNT = 23;

struct EventWindowResized { std::uint32_t width, height; };
struct EventWindowFullscreenChanged { bool isFullscreen; };
struct EventKey { std::int32_t code; bool alt, control, shift, system; };
struct EventMouseButton { std::int32_t button; float x, y; };
struct EventMouseWheel { std::int32_t delta; };
struct EventMouseMove { float x, y; };
struct EventJoystickConnection { std::uint32_t joystickID; };
struct EventJoystickButton { std::uint32_t joystickID, button; };
struct EventJoystickMoved { std::uint32_t joystickID; std::int32_t axis; float position; };
struct EventTextEntered { std::uint32_t unicode; };
struct EventSceneChanged { Scene* oldScene; Scene* newScene; };

/// One event: its type and a payload of at most 12 bytes; the member to read follows from
/// the type (for example `eventKey` for KeyPressed and KeyReleased).
struct Event {
    EventType type;
    union {
        EventWindowResized eventWindowResized;
        EventWindowFullscreenChanged eventWindowFullscreenChanged;
        EventKey eventKey;
        EventMouseButton eventMouseButton;
        EventMouseWheel eventMouseWheel;
        EventMouseMove eventMouseMoved;
        EventJoystickConnection eventJoystickConnection;
        EventJoystickButton eventJoystickButton;
        EventJoystickMoved eventJoystickMoved;
        EventTextEntered eventTextEntered;
        EventSceneChanged eventSceneChanged;
    };

    explicit Event(EventType t) : type(t), eventSceneChanged{nullptr, nullptr} {}
};

/// Subscriber base. Subscribing is by event type; an observer must unsubscribe in its
/// destructor, and must not (un)subscribe to the type that is being dispatched to it.
struct EventObserver {
    virtual ~EventObserver() = default;
    virtual void onEvent(const Event&) {}

    /// Adds this observer to the list of `type` unless it is already there.
    void registerEvent(EventType type);
    /// Removes every occurrence of this observer from the list of `type`.
    void unregisterEvent(EventType type);
};

} // namespace Engine
