/*
 * Builds meshes from a generated quad or OBJ-style text and moves their data between main memory
 * and GL. The filling constructors collect triangle corners, have finalizeVertexData turn them
 * into vertex data, then upload it. Loaders start from the empty constructor and hand data over
 * through takeDataOf or replaceDataWith. The default bind functors look the vertex data up at each
 * call, so they follow a replacement.
 */
#include "resources/Mesh.h"

#include "core/EngineGlobals.h"
#include "resources/MeshImportedData.h"
#include "resources/MeshSkeleton.h"
#include "resources/ObjText.h"
#include "resources/TangentSpace.h"
#include "resources/VertexData.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <iostream>

namespace Engine {

Mesh::Mesh() : BindableResource("") { installDefaults(DEFAULT_THRESHOLD); }

Mesh::Mesh(const std::string& name, float width, float height, float weldThreshold) : BindableResource(name) {
    installDefaults(weldThreshold);

    const float w = width * 0.5f;
    const float h = height * 0.5f;
    const glm::vec3 corners[4] = {{-w, -h, 0.0f}, {w, -h, 0.0f}, {w, h, 0.0f}, {-w, h, 0.0f}};
    const glm::vec2 uvs[4] = {{0.0f, 0.0f}, {width, 0.0f}, {width, height}, {0.0f, height}};
    epriv::MeshImportedData imported;
    // Triangles 0-1-2 and 2-3-0 run counter-clockwise seen from +Z. Corners 0 and 2 are listed
    // twice with equal position and uv, so welding can merge the six entries into four vertices.
    for (int corner : {0, 1, 2, 2, 3, 0}) {
        imported.points.push_back(corners[corner]);
        imported.uvs.push_back(uvs[corner]);
    }
    // Must be set before finalizeVertexData, which would otherwise create the basic format.
    m_VertexData = std::make_unique<VertexData>(VertexDataNoLighting);
    epriv::finalizeVertexData(*this, imported, weldThreshold);
    if (!isLoaded()) {
        m_VertexData->sendToGPU();
        std::cout << "(Mesh) ";
        EngineResource::load();
    }
}

Mesh::Mesh(std::string_view objText, float weldThreshold) : BindableResource("Custom Mesh") {
    installDefaults(weldThreshold);
    epriv::MeshImportedData imported;
    if (const std::size_t skipped = epriv::parseObjText(objText, imported); skipped != 0) {
        std::cout << "(Mesh) " << name() << ": " << skipped
                  << " triangle(s) with indices outside their lists skipped" << std::endl;
    }
    epriv::calculateTangentSpace(imported);
    epriv::finalizeVertexData(*this, imported, weldThreshold);
    if (!isLoaded()) {
        m_VertexData->sendToGPU();
        std::cout << "(Mesh) ";
        EngineResource::load();
    }
}

Mesh::~Mesh() {
    unregisterEvent(EventType::WindowFullscreenChanged);
    if (isLoaded()) Mesh::unload();
    // Frees what unload leaves: the collision data, and the vertex data of a mesh that was filled
    // but never loaded.
    releaseData();
}

void Mesh::installDefaults(float weldThreshold) {
    threshold = weldThreshold;
    setCustomBindFunctor(DefaultMeshBindFunctor{this});
    setCustomUnbindFunctor(DefaultMeshUnbindFunctor{this});
    // registerEvent does not add an observer twice. Without an event manager (tools, tests
    // without an engine) there is no fullscreen switch to answer.
    if (epriv::Core::eventManager) registerEvent(EventType::WindowFullscreenChanged);
}

void Mesh::releaseData() {
    m_VertexData.reset();
    m_Skeleton.reset();
    m_CollisionData.reset();
}

// A mesh without data is marked loaded too, so loadGPU and replaceDataWith check for data before
// calling this.
void Mesh::load() {
    if (isLoaded()) return;
    if (m_VertexData) m_VertexData->sendToGPU();
    std::cout << "(Mesh) ";
    EngineResource::load();
}

void Mesh::unload() {
    if (!isLoaded()) return;
    // The collision data stays until the mesh goes: bodies' shapes point into it.
    m_VertexData.reset();
    m_Skeleton.reset();
    std::cout << "(Mesh) ";
    EngineResource::unload();
}

void Mesh::onEvent(const Event& e) {
    if (e.type != EventType::WindowFullscreenChanged || !m_VertexData) return;
    // Vertex arrays are not shared between contexts, so the old one is let go before sendToGPU
    // builds one in the new context.
    m_VertexData->abandonVertexArray();
    m_VertexData->sendToGPU();
}

// Extents are measured from the local origin, not from the middle of the vertices: x values from 4
// to 6 give radiusBox.x = 6. Without vertex data both results are zero.
void Mesh::calculateRadius() {
    radiusBox = glm::vec3(0.0f);
    if (m_VertexData) {
        for (const glm::vec3& p : m_VertexData->getPositions()) {
            radiusBox.x = std::max(radiusBox.x, std::abs(p.x));
            radiusBox.y = std::max(radiusBox.y, std::abs(p.y));
            radiusBox.z = std::max(radiusBox.z, std::abs(p.z));
        }
    }
    radius = std::max({radiusBox.z, radiusBox.y, radiusBox.x});
}

void Mesh::draw() const {
    if (!m_VertexData) return;
    // The null pointer is an offset of zero into the bound element buffer.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(m_VertexData->indices.size()), GL_UNSIGNED_SHORT, nullptr);
}

void Mesh::setVertexData(std::unique_ptr<VertexData> vertexData) { m_VertexData = std::move(vertexData); }

void Mesh::setSkeleton(std::unique_ptr<MeshSkeleton> skeleton) { m_Skeleton = std::move(skeleton); }

// Collision data, name and source file stay this mesh's own. The old vertex data and skeleton are
// freed by the assignments, even when the staged mesh has none to give.
void Mesh::takeDataOf(Mesh& staged) {
    m_VertexData = std::move(staged.m_VertexData);
    m_Skeleton = std::move(staged.m_Skeleton);
    radiusBox = staged.radiusBox;
    radius = staged.radius;
    threshold = staged.threshold;
    ++m_DataGeneration;
}

void Mesh::replaceDataWith(Mesh& staged) {
    takeDataOf(staged);
    if (!m_VertexData) return;
    // load returns at once for a loaded mesh, so its new data has to be sent directly.
    if (isLoaded()) m_VertexData->sendToGPU();
    else load();
}

void DefaultMeshBindFunctor::operator()() const {
    if (VertexData* data = mesh->getVertexData()) data->bind();
}

void DefaultMeshUnbindFunctor::operator()() const {
    if (VertexData* data = mesh->getVertexData()) data->unbind();
}

} // namespace Engine
