/*
 * Keeps the input state of the window and passes its events on to the subscribed observers.
 * handleEvents drains the window's queue into handleEvent, which updates the stored state or runs
 * a hook first and then dispatches the matching engine event, if there is one, so an observer that
 * queries the manager from onEvent already sees the new state. Key presses, mouse movement and
 * wheel turns gather during a frame until onPostUpdate clears or fades them, so code that reads
 * them has to run between the two. The observer lists hold bare pointers, which observers add and
 * remove themselves.
 */
#include "core/EventManager.h"

#include "core/EngineGlobals.h"
#include "core/EngineWindow.h"

#include <algorithm>
#include <cmath>

namespace Engine::epriv {

// One list per event kind, reserved values included, so that a type's value is its index:
// SceneChanged, 22, uses the last of the 23.
EventManager::EventManager() : observers(EVENT_TYPE_COUNT) {
    hasFocus = [this] { return window == nullptr || focused; };
    Core::eventManager = this;
}

EventManager::~EventManager() {
    keyStatus.clear();
    mouseStatus.clear();
    Core::eventManager = nullptr;
}

void EventManager::subscribe(EventObserver* observer, EventType type) {
    auto& list = observers[static_cast<std::uint32_t>(type)];
    // The place in the list is the place in the dispatch order. A second entry would make the
    // observer hear each event twice.
    if (std::find(list.begin(), list.end(), observer) == list.end()) list.push_back(observer);
}

void EventManager::unsubscribe(EventObserver* observer, EventType type) {
    auto& list = observers[static_cast<std::uint32_t>(type)];
    // The remaining observers keep their order; an observer that is not in the list changes
    // nothing.
    list.erase(std::remove(list.begin(), list.end(), observer), list.end());
}

void EventManager::dispatchEvent(const Event& e) {
    const auto& list = observers[static_cast<std::uint32_t>(e.type)];
    // The count is taken once: observers must not change this list from onEvent.
    const std::size_t count = list.size();
    // These are direct calls: an event that an observer dispatches from onEvent is delivered in
    // full before the next observer here hears of this one.
    for (std::size_t i = 0; i < count; ++i) list[i]->onEvent(e);
}

void EventManager::setWindow(EngineWindow* eventWindow) {
    window = eventWindow;
    // Only a starting value; from here on the focus events overwrite it.
    focused = window != nullptr && window->hasFocus();
}

// The lookup adds a `false` entry for a key not seen before, which is why the queries are not
// const.
bool EventManager::isKeyDown(std::uint32_t key) { return keyStatus[key]; }

bool EventManager::isKeyDownOnce(std::uint32_t key) {
    const bool down = keyStatus[key];
    const auto code = static_cast<std::int32_t>(key);
    // Holds for the latest press of the frame. Pressing key 4 gives previous -1 and current 4, so
    // 4 answers true; pressing 5 in the same frame gives 4 and 5, and now only 5 does.
    return down && currentKey == code && previousKey != code;
}

bool EventManager::isMouseButtonDown(std::uint32_t button) { return mouseStatus[button]; }

bool EventManager::isMouseButtonDownOnce(std::uint32_t button) {
    const bool down = mouseStatus[button];
    const auto code = static_cast<std::int32_t>(button);
    return down && currentButton == code && previousButton != code;
}

void EventManager::setMousePosition(float x, float y) {
    if (window != nullptr)
        platform::Mouse::setPosition(platform::Vector2i(static_cast<int>(x), static_cast<int>(y)), window->getHandle());
    // The stored position changes at once, without waiting for a window event. From (10, 10) to
    // (30, 10) `difference` gains (20, 0), and a MouseMoved that later reports (30, 10) adds
    // nothing more.
    previousPosition = position;
    position = glm::vec2(x, y);
    difference += position - previousPosition;
}

void EventManager::centerCursor(unsigned width, unsigned height) {
    // Without the focus the cursor is left alone, so it is not pulled back while the user works in
    // another window.
    if (!hasFocus()) return;
    const glm::vec2 centre(static_cast<float>(width / 2), static_cast<float>(height / 2));
    const glm::vec2 offset = position - centre;
    if (std::sqrt(offset.x * offset.x + offset.y * offset.y) > 1.0f) {
        if (window != nullptr)
            platform::Mouse::setPosition(platform::Vector2i(static_cast<int>(centre.x), static_cast<int>(centre.y)),
                                   window->getHandle());
        position = centre;
        // Both positions become the centre and `difference` stays as it is, so recentring never
        // counts as movement. In a 1024 x 768 window a cursor at (520, 384) goes back to (512,
        // 384), and the 8 pixels the user moved it remain in `difference`.
        previousPosition = centre;
    }
}

// Leaves keyStatus alone, so a held key still answers isKeyDown after isKeyDownOnce has ended. A
// wheel step of 1 adds 10, of which about 0.5 is left after one second. A negative `dt` counts as
// 0, since it would otherwise make the wheel value grow.
void EventManager::onPostUpdate(double dt) {
    currentKey = -1;
    previousKey = -1;
    difference = glm::vec2(0.0f);
    // Exponential decay: in [0, 1] for any frame time, and two short frames fade the wheel as
    // much as one frame of their sum. Close to (1 - dt)^3 for short frames.
    wheelDelta *= std::exp(-3.0 * std::max(dt, 0.0));
}

// The modifiers come from keyStatus, not from the window event, so handleEvent must store the
// key's new state before it calls this. Pressing left shift then reports `shift` as true, and
// releasing it reports false unless right shift is still down.
Event EventManager::keyEvent(EventType type, std::int32_t code) {
    Event e(type);
    e.eventKey.code = code;
    e.eventKey.alt = keyStatus[platform::Keyboard::LAlt] || keyStatus[platform::Keyboard::RAlt];
    e.eventKey.control = keyStatus[platform::Keyboard::LControl] || keyStatus[platform::Keyboard::RControl];
    e.eventKey.shift = keyStatus[platform::Keyboard::LShift] || keyStatus[platform::Keyboard::RShift];
    e.eventKey.system = keyStatus[platform::Keyboard::LSystem] || keyStatus[platform::Keyboard::RSystem];
    return e;
}

Event EventManager::mouseButtonEvent(EventType type, std::int32_t button) const {
    // The reported coordinates are the stored position in whole pixels, not the event's own.
    Event e(type);
    e.eventMouseButton.button = button;
    e.eventMouseButton.x = static_cast<float>(static_cast<std::uint32_t>(position.x));
    e.eventMouseButton.y = static_cast<float>(static_cast<std::uint32_t>(position.y));
    return e;
}

void EventManager::handleEvents() {
    if (window == nullptr || !window->isOpen()) return;
    platform::Event e;
    // Ignored events are still taken off the queue, so they cannot pile up and arrive later; they
    // do not reach `received` either.
    while (window->getHandle().pollEvent(e))
        if (!windowInputIgnored || e.type == platform::Event::Closed) handleEvent(e);
}

// Works without a window: only the enter and leave case touches it, behind a null check. Events
// from another source can therefore be fed in directly.
void EventManager::handleEvent(const platform::Event& e) {
    if (received) received(e);
    switch (e.type) {
    case platform::Event::GainedFocus:
    case platform::Event::LostFocus: {
        // Only the flag changes; there is no engine event for focus.
        focused = e.type == platform::Event::GainedFocus;
        break;
    }
    case platform::Event::Closed: {
        if (windowClosed) windowClosed();
        dispatchEvent(Event(EventType::WindowClosed));
        break;
    }
    case platform::Event::Resized: {
        const std::uint32_t w = e.size.width, h = e.size.height;
        if (windowResized) windowResized(w, h);
        Event out(EventType::WindowResized);
        out.eventWindowResized = {w, h};
        dispatchEvent(out);
        break;
    }
    case platform::Event::TextEntered: {
        Event out(EventType::TextEntered);
        out.eventTextEntered.unicode = e.text.unicode;
        dispatchEvent(out);
        break;
    }
    case platform::Event::KeyPressed: {
        const auto code = static_cast<std::int32_t>(e.key.code);
        previousKey = currentKey;
        currentKey = code;
        keyStatus[static_cast<std::uint32_t>(code)] = true;
        dispatchEvent(keyEvent(EventType::KeyPressed, code));
        break;
    }
    case platform::Event::KeyReleased: {
        const auto code = static_cast<std::int32_t>(e.key.code);
        // Forgetting both codes lets a press, release and press of one key within a frame count as
        // a new press; otherwise previousKey would equal the key and isKeyDownOnce would answer
        // false.
        currentKey = previousKey = -1;
        keyStatus[static_cast<std::uint32_t>(code)] = false;
        dispatchEvent(keyEvent(EventType::KeyReleased, code));
        break;
    }
    case platform::Event::MouseWheelMoved: {
        // Steps within a frame add up here, while observers get the plain step of each event.
        wheelDelta += 10.0 * e.mouseWheel.delta;
        Event out(EventType::MouseWheelMoved);
        out.eventMouseWheel.delta = e.mouseWheel.delta;
        dispatchEvent(out);
        break;
    }
    case platform::Event::MouseButtonPressed: {
        const auto button = static_cast<std::int32_t>(e.mouseButton.button);
        previousButton = currentButton;
        currentButton = button;
        mouseStatus[static_cast<std::uint32_t>(button)] = true;
        dispatchEvent(mouseButtonEvent(EventType::MouseButtonPressed, button));
        break;
    }
    case platform::Event::MouseButtonReleased: {
        const auto button = static_cast<std::int32_t>(e.mouseButton.button);
        currentButton = previousButton = -1;
        mouseStatus[static_cast<std::uint32_t>(button)] = false;
        dispatchEvent(mouseButtonEvent(EventType::MouseButtonReleased, button));
        break;
    }
    case platform::Event::MouseMoved: {
        // Without the focus the stored position and `difference` stand still, but observers still
        // get the event with its own coordinates.
        if (hasFocus()) {
            previousPosition = position;
            position = glm::vec2(static_cast<float>(e.mouseMove.x), static_cast<float>(e.mouseMove.y));
            // Sums all moves of the frame: x going from 10 to 14 to 20 gives 4 + 6 = 10, where
            // previousPosition alone would show only the last 6.
            difference += position - previousPosition;
        }
        Event out(EventType::MouseMoved);
        out.eventMouseMoved = {static_cast<float>(e.mouseMove.x), static_cast<float>(e.mouseMove.y)};
        dispatchEvent(out);
        break;
    }
    case platform::Event::MouseEntered:
    case platform::Event::MouseLeft: {
        const bool entered = e.type == platform::Event::MouseEntered;
        if (window != nullptr) {
            if (entered) {
                // Only asks for the focus; `focused` changes when the GainedFocus event arrives.
                window->requestFocus();
                if (!window->isMouseCursorGrabbed()) window->setMouseCursorGrabbed(true);
            } else if (window->isMouseCursorGrabbed()) {
                window->setMouseCursorGrabbed(false);
            }
        }
        Event out(entered ? EventType::MouseEnteredWindow : EventType::MouseLeftWindow);
        // The enter and leave events carry no coordinates, so both send the last stored position,
        // through the mouse move payload.
        out.eventMouseMoved = {static_cast<float>(static_cast<std::uint32_t>(position.x)),
                               static_cast<float>(static_cast<std::uint32_t>(position.y))};
        dispatchEvent(out);
        break;
    }
    case platform::Event::JoystickButtonPressed:
    case platform::Event::JoystickButtonReleased: {
        // Joystick events are passed on without being stored, so there is no joystick state to
        // query.
        Event out(e.type == platform::Event::JoystickButtonPressed ? EventType::JoystickButtonPressed
                                                             : EventType::JoystickButtonReleased);
        out.eventJoystickButton = {e.joystickButton.joystickId, e.joystickButton.button};
        dispatchEvent(out);
        break;
    }
    case platform::Event::JoystickMoved: {
        Event out(EventType::JoystickMoved);
        out.eventJoystickMoved = {e.joystickMove.joystickId, static_cast<std::int32_t>(e.joystickMove.axis),
                                  e.joystickMove.position};
        dispatchEvent(out);
        break;
    }
    case platform::Event::JoystickConnected:
    case platform::Event::JoystickDisconnected: {
        Event out(e.type == platform::Event::JoystickConnected ? EventType::JoystickConnected
                                                         : EventType::JoystickDisconnected);
        out.eventJoystickConnection.joystickID = e.joystickConnect.joystickId;
        dispatchEvent(out);
        break;
    }
    default: // the newer wheel event, touch and sensors
        break;
    }
}

} // namespace Engine::epriv
