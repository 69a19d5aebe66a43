#pragma once
// What the window's context turned out to be, written once each time the window creates a context
// and read by the shader conversion and the buffer code.

namespace Engine::epriv {

/// OpenGL version asked of the driver, as the decimal digits of major and minor (4.5 gives 45).
inline int openGLVersion = 0;
/// GLSL version the shaders are converted to (330).
inline int glslVersion = 0;

} // namespace Engine::epriv
