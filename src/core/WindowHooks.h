#pragma once
// What the window tells the layers above it: the composition root hands these in when it opens the
// window. Each may be empty.

#include <functional>

namespace Engine {

struct WindowHooks {
    /// A new context is current (the window's first one, or one after a fullscreen switch), with
    /// the window's size in pixels.
    std::function<void(unsigned width, unsigned height)> contextCreated;
    /// A fullscreen switch gave the window this size.
    std::function<void(unsigned width, unsigned height)> resizedBySwitch;
};

} // namespace Engine
