#pragma once
// GL state belongs to the state cache in gl/: every other folder sets blending, stencil, depth,
// colour mask, culling and capabilities through GLStateCache. This reads a source tree and lists
// every direct call of those GL functions outside gl/.

#include <filesystem>
#include <string>
#include <vector>

namespace Engine::test {

struct GLStateCall {
    std::string file;     ///< relative to the tree's root, e.g. "render/Renderer.cpp"
    int line = 0;         ///< 1-based
    std::string function; ///< the GL function called, e.g. "glBlendFunc"
};

/// Whether `function` is one of the GL state functions that only gl/ may call: glBlend*,
/// glStencil*, glEnable, glDisable (and their indexed forms), glDepthFunc, glDepthMask,
/// glColorMask (and its indexed form) and glCullFace.
[[nodiscard]] bool isCachedGLStateFunction(const std::string& function);

/// Every call of such a function in a .h or .cpp file under `root` outside its gl/ folder, in
/// file and line order. Comments and string literals are not calls.
[[nodiscard]] std::vector<GLStateCall> findGLStateCalls(const std::filesystem::path& root);

} // namespace Engine::test
