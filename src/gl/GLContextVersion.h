#pragma once
// What the window's context turned out to be, written once each time the window creates a context
// and read by the shader conversion and the buffer code.

namespace Engine::epriv {

/// OpenGL version asked of the driver, as the decimal digits of major and minor (4.5 gives 45).
inline int openGLVersion = 0;
/// GLSL version the shaders are converted to (330; 300 for an OpenGL ES or WebGL 2 context).
inline int glslVersion = 0;
/// Whether the context speaks OpenGL ES (WebGL 2 in a browser): its shaders are GLSL ES.
inline bool glslES = false;

} // namespace Engine::epriv
