#pragma once
// Mesh: an indexed triangle mesh, held in main memory and in GL buffers (VertexData), with its
// bounding half-extents and radius, an optional skeleton and the collision-shape factory that
// physical bodies take their shapes from. Bound for drawing through replaceable functors; the
// default ones bind the vertex array (or buffers and attribute pointers) through the renderer's
// state cache. Rebuilds its vertex array when the window (and so the context) is re-created.
//
// Construction, load, unload, binding and destruction run on the main thread with the context
// current; a loader may fill an unloaded mesh's vertex data on a worker thread.

#include "resources/MeshCollisionData.h"
#include "core/Event.h"
#include "resources/EngineResource.h"

#include <glm/vec3.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Engine {

class VertexData;
class MeshSkeleton;

class Mesh : public BindableResource, public EventObserver {
public:
    static constexpr float DEFAULT_THRESHOLD = 0.0005f;

    /// An empty, unloaded mesh with no name, for the loaders to fill.
    Mesh();
    /// A `width` by `height` quad in the XY plane centred on the origin, with uvs growing with
    /// the size ((0, 0) to (width, height)), welded with `threshold`, uploaded and loaded.
    Mesh(const std::string& name, float width, float height, float threshold = DEFAULT_THRESHOLD);
    /// A mesh named "Custom Mesh" from OBJ-style text (see ObjText.h), given a tangent space,
    /// welded with `threshold`, uploaded and loaded. Triangles with indices outside their lists
    /// are skipped with one line on standard output.
    explicit Mesh(std::string_view objText, float threshold = DEFAULT_THRESHOLD);
    /// Unsubscribes, and unloads (with its log line) if loaded.
    ~Mesh() override;

    /// Uploads the vertex data and logs "(Mesh) : <name> - loaded."; nothing if already loaded.
    void load() override;
    /// Releases the vertex data and skeleton and logs the unload line; nothing if not loaded.
    /// The collision data stays until the mesh is destroyed: live shapes point into it.
    void unload() override;
    /// WindowFullscreenChanged: the context is new, so the vertex array is built again.
    void onEvent(const Event& e) override;

    /// `radiusBox` = per axis the largest absolute vertex coordinate; `radius` = its largest
    /// component.
    void calculateRadius();

    /// glDrawElements of every index as triangles; the mesh must be bound.
    void draw() const;

    [[nodiscard]] VertexData* getVertexData() const { return m_VertexData.get(); }
    void setVertexData(std::unique_ptr<VertexData> vertexData);
    /// The collision data physics built for this mesh; null until a body first asked for it.
    [[nodiscard]] MeshCollisionData* collisionData() const { return m_CollisionData.get(); }
    /// Takes `data` as the mesh's collision data (it goes with the mesh).
    void setCollisionData(std::unique_ptr<MeshCollisionData> data) { m_CollisionData = std::move(data); }
    /// Takes over `staged`'s vertex data, skeleton, bounds and threshold (the hand-over of a mesh
    /// filled on a worker); `staged` is left empty, and the data generation moves on. Main thread.
    void takeDataOf(Mesh& staged);
    /// The model file the mesh was read from (a .objcc file, or a file with several meshes);
    /// empty for a mesh made in memory.
    [[nodiscard]] const std::string& sourceFile() const { return m_SourceFile; }
    /// Which of the meshes of sourceFile() this is, in the importer's order (0 for a .objcc file).
    [[nodiscard]] std::size_t sourceIndex() const { return m_SourceIndex; }
    void setSourceFile(std::string file, std::size_t index = 0) {
        m_SourceFile = std::move(file);
        m_SourceIndex = index;
    }
    /// Takes `staged`'s data as takeDataOf does and uploads it at once: a loaded mesh's previous
    /// buffers go with the previous data, and a mesh that never loaded (its first read failed)
    /// is loaded now, with its line. Main thread, GL current.
    void replaceDataWith(Mesh& staged);
    /// Counts the hand-overs of new data (takeDataOf, replaceDataWith): whatever keeps a value
    /// derived from the data, such as a model's bounding radius, compares it with what it saw.
    [[nodiscard]] std::uint32_t dataGeneration() const { return m_DataGeneration; }
    [[nodiscard]] MeshSkeleton* getSkeleton() const { return m_Skeleton.get(); }
    void setSkeleton(std::unique_ptr<MeshSkeleton> skeleton);

    [[nodiscard]] const glm::vec3& getRadiusBox() const { return radiusBox; }
    [[nodiscard]] float getRadius() const { return radius; }
    [[nodiscard]] float getThreshold() const { return threshold; }
    void setThreshold(float value) { threshold = value; }

private:
    void installDefaults(float weldThreshold);
    void releaseData();

    std::unique_ptr<VertexData> m_VertexData;
    std::unique_ptr<MeshCollisionData> m_CollisionData;
    std::unique_ptr<MeshSkeleton> m_Skeleton;
    glm::vec3 radiusBox{0.0f};
    float radius = 0.0f;
    float threshold = DEFAULT_THRESHOLD;
    std::string m_SourceFile;
    std::size_t m_SourceIndex = 0;
    std::uint32_t m_DataGeneration = 0;
};

/// Binds the mesh's vertex array through the state cache, or without one its buffers and
/// attribute pointers.
struct DefaultMeshBindFunctor {
    Mesh* mesh;
    void operator()() const;
};

/// Binds vertex array 0 if the cache holds another, or without vertex arrays disables the
/// format's attributes.
struct DefaultMeshUnbindFunctor {
    Mesh* mesh;
    void operator()() const;
};

} // namespace Engine
