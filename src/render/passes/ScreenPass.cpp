/*
 * Binds a pass's program and inputs on construction and leaves the drawing to one shared function,
 * which sets its uniforms on whatever program is current. The pass's program therefore has to stay
 * bound from construction until draw() returns.
 */
#include "render/passes/ScreenPass.h"

#include "gl/GLStateCache.h"
#include "render/FullscreenTriangle.h"
#include "render/Renderer.h"
#include "render/ShaderP.h"
#include "render/passes/FrameContext.h"
#include "render/passes/PassDeclaration.h"

#include <GL/glew.h>
#include <glm/gtc/matrix_transform.hpp>

namespace Engine::epriv {

ScreenPass::ScreenPass(FrameContext& context, const PassDeclaration& pass, ShaderP& program)
    : frame(context), m_Size(viewportSize(context, pass.viewport)) {
    program.bind();
    bindPassInputs(frame, pass.inputs);
}

void ScreenPass::draw() {
    if (FullscreenTriangle* triangle = frame.renderer.screenTriangle())
        drawFullscreenTriangle(frame.cache, *triangle, m_Size.width, m_Size.height);
}

void drawFullscreenTriangle(GLStateCache& cache, FullscreenTriangle& triangle, unsigned w, unsigned h) {
    const float halfW = static_cast<float>(w) * 0.5f;
    const float halfH = static_cast<float>(h) * 0.5f;
    // A size of 800 by 600 gives x from -400 to 400 and y from -300 to 300, so one unit is one
    // pixel and the origin is the centre.
    const glm::mat4 viewProjection = glm::ortho(-halfW, halfW, -halfH, halfH);
    const glm::mat4 identity(1.0f);
    if (const GLint l = getUniformLocation("Model"); l != -1) glUniformMatrix4fv(l, 1, GL_FALSE, &identity[0][0]);
    if (const GLint l = getUniformLocation("VP"); l != -1) glUniformMatrix4fv(l, 1, GL_FALSE, &viewProjection[0][0]);
    if (const GLint l = getUniformLocation("screenSizeDivideBy2"); l != -1) glUniform2f(l, halfW, halfH);
    cache.setViewport(0, 0, static_cast<int>(w), static_cast<int>(h));
    triangle.render();
}

} // namespace Engine::epriv
