/*
 * Draws the visible instances of a shader node, material by material and mesh by mesh.
 * prepareRenderGraphNode comes first and decides whether the node is prepared for instanced
 * drawing; drawRenderGraphNode then follows the prepared steps, or falls back to one draw per
 * instance. Drawing uses up the preparation, so it has to be repeated before the next draw.
 */
#include "render/RenderGraphDrawing.h"

#include "core/EngineGlobals.h"
#include "ecs/InstanceRecord.h"
#include "ecs/MeshInstance.h"
#include "ecs/RenderGraph.h"
#include "gl/GLContextVersion.h"
#include "gl/GLStateCache.h"
#include "render/InstanceBuffer.h"
#include "render/RenderManager.h"
#include "render/ShaderP.h"
#include "resources/Material.h"
#include "resources/Mesh.h"
#include "resources/VertexData.h"

#include <GL/glew.h>

#include <cstdint>

namespace Engine::epriv {

namespace {

constexpr GLsizei RECORD_BYTES = sizeof(InstanceRecord);

// An instance functor may have switched program or material for its own draw.
void restore(RenderManager* manager, ShaderP* program, Material* material) {
    if (manager != nullptr && manager->currentShaderProgram() != program) program->bind();
    if (material != nullptr && Material::current() != material) material->bind();
}

// Points the per-instance attributes at the record `offset` bytes into the bound array buffer.
void pointInstanceAttributes(std::size_t offset) {
    // Each attribute is four floats, 16 bytes, so attribute a = 2 of the record starts at offset +
    // 32.
    for (GLuint a = 0; a < INSTANCE_ATTRIBUTE_COUNT; ++a)
        glVertexAttribPointer(INSTANCE_ATTRIBUTE_FIRST + a, 4, GL_FLOAT, GL_FALSE, RECORD_BYTES,
                              reinterpret_cast<const void*>(offset + a * sizeof(float) * 4));
}

void bindArrayBuffer(GLuint buffer) {
    // Binding through the cache keeps its idea of the bound buffer true; the direct call serves
    // only when no cache is current.
    if (GLStateCache* cache = GLStateCache::current()) cache->bindBuffer(GL_ARRAY_BUFFER, buffer);
    else glBindBuffer(GL_ARRAY_BUFFER, buffer);
}

void switchInstanceAttributes(bool on) {
    for (GLuint a = 0; a < INSTANCE_ATTRIBUTE_COUNT; ++a) {
        if (on) {
            glEnableVertexAttribArray(INSTANCE_ATTRIBUTE_FIRST + a);
            // Divisor 1 advances the attribute once per instance instead of once per vertex.
            glVertexAttribDivisor(INSTANCE_ATTRIBUTE_FIRST + a, 1);
        } else {
            glDisableVertexAttribArray(INSTANCE_ATTRIBUTE_FIRST + a);
        }
    }
}

void drawOneByOne(const RenderGraphMeshNode& meshNode, const Mesh& mesh) {
    for (MeshInstance* instance : meshNode.instances) {
        if (!instance->passedRenderCheck) continue;
        instance->bind();
        mesh.draw();
        instance->unbind();
    }
}

// The prepared steps of `meshNode`, whose mesh is bound.
void drawPrepared(const RenderGraphMeshNode& meshNode, const Mesh& mesh, ShaderP* program, Material* material,
                  InstanceBuffer& instances) {
    RenderManager* manager = Core::renderManager;
    const VertexData* data = mesh.getVertexData();
    if (data == nullptr || meshNode.steps.empty()) return;
    const auto indexCount = static_cast<GLsizei>(data->indices.size());
    std::size_t offset = 0;
    // One append uploads the records of all steps, so each step finds its own by counting `first`
    // records from `offset`.
    if (!meshNode.records.empty())
        offset = instances.append(meshNode.records.data(), meshNode.records.size() * sizeof(InstanceRecord));
    // With base instances the attribute pointers are set once and `first` selects the record in
    // the draw call. Without them the pointers move before each instanced step: first = 3 reads
    // from offset + 3 * RECORD_BYTES.
    const bool baseInstance = openGLVersion >= 42 && glDrawElementsInstancedBaseInstance != nullptr;
    const GLint instanced = program->uniformLocation("InstancedDraw");
    bool attributesOn = false;
    bool switchedOn = false; // the program's InstancedDraw
    for (const RenderGraphDrawStep& step : meshNode.steps) {
        if (step.instance != nullptr) {
            // glUniform1i writes to the current program, so the switch is cleared before the
            // instance's bind, which may make another program current. The restore after the draw
            // lets the next run set it on the right program again.
            if (switchedOn) glUniform1i(instanced, 0);
            switchedOn = false;
            step.instance->bind();
            mesh.draw();
            step.instance->unbind();
            restore(manager, program, material);
            continue;
        }
        if (!attributesOn) {
            bindArrayBuffer(instances.name());
            switchInstanceAttributes(true);
            if (baseInstance) pointInstanceAttributes(offset);
            attributesOn = true;
        }
        if (!switchedOn) {
            glUniform1i(instanced, 1);
            switchedOn = true;
        }
        if (baseInstance) {
            glDrawElementsInstancedBaseInstance(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, nullptr,
                                                static_cast<GLsizei>(step.count), step.first);
        } else {
            // glVertexAttribPointer takes the buffer bound at the time of the call, and an
            // instance drawn between two runs may have bound another.
            bindArrayBuffer(instances.name());
            pointInstanceAttributes(offset + std::size_t(step.first) * RECORD_BYTES);
            glDrawElementsInstanced(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, nullptr, static_cast<GLsizei>(step.count));
        }
    }
    // A uniform keeps its value in the program, so the switch must not stay on for later draws
    // made one at a time.
    if (switchedOn) glUniform1i(instanced, 0);
    if (attributesOn) switchInstanceAttributes(false);
}

} // namespace

bool drawsInstanced(const ShaderP& program) {
    return openGLVersion >= 33 && glslVersion >= 330 && program.uniformLocation("InstancedDraw") != -1;
}

void prepareRenderGraphNode(RenderGraphShaderNode& node, const glm::vec3& origin) {
    if (node.program != nullptr && drawsInstanced(*node.program)) node.prepareInstances(origin);
    else node.forgetPreparedInstances();
}

void drawRenderGraphNode(RenderGraphShaderNode& node, InstanceBuffer* instances) {
    RenderManager* manager = Core::renderManager;
    ShaderP* program = node.program;
    program->bind();
    for (const auto& materialNode : node.materialNodes) {
        if (materialNode->meshNodes.empty()) continue;
        Material* material = materialNode->material;
        if (material != nullptr) material->bind();
        for (const auto& meshNode : materialNode->meshNodes) {
            if (meshNode->instances.empty()) continue;
            Mesh& mesh = *meshNode->mesh;
            mesh.bind();
            if (instances != nullptr && meshNode->prepared) drawPrepared(*meshNode, mesh, program, material, *instances);
            else drawOneByOne(*meshNode, mesh);
            meshNode->prepared = false; // the next frame prepares again
            meshNode->keysFresh = false;
            // The last instance's functors may have left another program or material current,
            // which the next mesh node would otherwise draw with.
            restore(manager, program, material);
            mesh.unbind();
        }
    }
}

} // namespace Engine::epriv
