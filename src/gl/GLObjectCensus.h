#pragma once
// GLObjectCensus: how many GL objects of each kind are alive in the current context, for leak
// checks of long runs and of context switches.
//
// GL has no query for "all live names", so the census generates one fresh name of each kind
// (which lies above every name handed out so far on the drivers this engine runs on: Mesa hands
// out names in increasing order and keeps the largest it has used) and asks glIs* for every name
// below it plus a margin, then deletes the fresh names again. Textures, buffers, framebuffers,
// renderbuffers, vertex arrays and queries count once they have been bound (before that glIs*
// does not know them), programs and shaders from their creation until they are deleted (a
// deleted program still in use no longer counts). A census costs one call per name ever
// generated, so it is meant for the ends of runs, not for every frame.
//
// Main thread only, with the GL context current.

#include <cstddef>
#include <string>

namespace Engine::epriv {

struct GLObjectCensus {
    std::size_t textures = 0;
    std::size_t buffers = 0;
    std::size_t framebuffers = 0;
    std::size_t renderbuffers = 0;
    std::size_t vertexArrays = 0;
    std::size_t queries = 0;
    std::size_t programs = 0;
    std::size_t shaders = 0;

    /// Counts the objects alive in the current context.
    static GLObjectCensus take();

    [[nodiscard]] std::size_t total() const;
    /// "total=T textures=.. buffers=.. framebuffers=.. renderbuffers=.. vertex-arrays=.. queries=..
    /// programs=.. shaders=.."
    [[nodiscard]] std::string text() const;
};

} // namespace Engine::epriv
