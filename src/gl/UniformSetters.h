#pragma once
// Setting a uniform of the current program by name, through the program's location cache. A
// name the program lacks is skipped: passes set the full set of their programs' uniforms, and a
// compiler may drop the ones a shader variant does not read.

#include "gl/GLProgram.h"

#include <GL/glew.h>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <string_view>

namespace Engine::epriv {

inline void sendUniform1i(std::string_view name, int value) {
    if (const GLint l = getUniformLocation(name); l != -1) glUniform1i(l, value);
}
inline void sendUniform1f(std::string_view name, float value) {
    if (const GLint l = getUniformLocation(name); l != -1) glUniform1f(l, value);
}
inline void sendUniform2f(std::string_view name, float x, float y) {
    if (const GLint l = getUniformLocation(name); l != -1) glUniform2f(l, x, y);
}
inline void sendUniform2i(std::string_view name, int x, int y) {
    if (const GLint l = getUniformLocation(name); l != -1) glUniform2i(l, x, y);
}
inline void sendUniform3f(std::string_view name, const glm::vec3& v) {
    if (const GLint l = getUniformLocation(name); l != -1) glUniform3f(l, v.x, v.y, v.z);
}
inline void sendUniform4f(std::string_view name, const glm::vec4& v) {
    if (const GLint l = getUniformLocation(name); l != -1) glUniform4f(l, v.x, v.y, v.z, v.w);
}
inline void sendUniform4f(std::string_view name, float x, float y, float z, float w) {
    if (const GLint l = getUniformLocation(name); l != -1) glUniform4f(l, x, y, z, w);
}
inline void sendUniform4i(std::string_view name, int x, int y, int z, int w) {
    if (const GLint l = getUniformLocation(name); l != -1) glUniform4i(l, x, y, z, w);
}
inline void sendUniform4fv(std::string_view name, const glm::vec4* values, int count) {
    if (const GLint l = getUniformLocation(name); l != -1 && count > 0) glUniform4fv(l, count, &values[0][0]);
}
inline void sendUniformMatrix4(std::string_view name, const glm::mat4& m) {
    if (const GLint l = getUniformLocation(name); l != -1) glUniformMatrix4fv(l, 1, GL_FALSE, &m[0][0]);
}

} // namespace Engine::epriv
