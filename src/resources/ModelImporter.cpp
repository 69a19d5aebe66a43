/*
 * Turns a model file or memory buffer, read by Assimp, into triangle corners, skeletons and
 * animations for a Mesh. Both ways of opening end in adopt, which checks the node tree, makes one
 * BoneNode record per node name and lists the meshes with their accumulated transforms. fill then
 * builds one listed mesh by index, so it needs a successful open first. The aiNode and aiMesh
 * pointers kept in between belong to the scene inside the importer and last only as long as it
 * does. The records are linked into a hierarchy once, at the first mesh with bones, and shared by
 * the skeletons of that scene.
 */
#include "resources/ModelImporter.h"

#include "core/platform/RegularFile.h"

#include "resources/Mesh.h"
#include "resources/MeshImportedData.h"
#include "resources/MeshSkeleton.h"
#include "resources/TangentSpace.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat4x4.hpp>

#include <algorithm>
#include <fstream>
#include <string_view>
#include <cmath>
#include <iostream>
#include <string>

namespace Engine::epriv {

// A mismatch with Assimp's own flag names stops the build. fill depends on the triangulation: it
// takes the first three indices of a face and would lose the rest of a larger polygon.
static_assert(ModelImporter::POST_PROCESS_FLAGS == (aiProcess_Triangulate | aiProcess_CalcTangentSpace | aiProcess_FlipUVs));

// make_mat4 reads the sixteen floats as columns, so rows arrive as columns until the transpose.
// The x translation, for example, is float 3 of the input; it lands in column 0, row 3 and is
// moved to column 3, row 0, where glm expects it.
glm::mat4 toGLM(const float* rowMajor4x4) { return glm::transpose(glm::make_mat4(rowMajor4x4)); }

namespace {

// Relies on a1 to d4 lying one after another as floats. The call is qualified because this
// overload hides the outer one inside the unnamed namespace.
glm::mat4 toGLM(const aiMatrix4x4& m) { return epriv::toGLM(&m.a1); }

// Copies every key, so the result outlives the Assimp scene. A tick rate of 0 is passed on as it
// is; MeshSkeleton puts its default in its place when it plays the animation.
AnimationData convertAnimation(const aiAnimation& animation) {
    AnimationData data;
    data.TicksPerSecond = animation.mTicksPerSecond;
    data.DurationInTicks = animation.mDuration;
    for (unsigned c = 0; c < animation.mNumChannels; ++c) {
        const aiNodeAnim& channel = *animation.mChannels[c];
        const std::string name(channel.mNodeName.C_Str());
        // The emplace at the end would keep the first channel anyway; leaving early saves
        // converting keys that would be thrown away.
        if (data.KeyframeMap.contains(name)) continue;
        AnimationChannel keys;
        for (unsigned k = 0; k < channel.mNumPositionKeys; ++k) {
            const aiVectorKey& key = channel.mPositionKeys[k];
            keys.PositionKeys.emplace_back(key.mTime, glm::vec3(key.mValue.x, key.mValue.y, key.mValue.z));
        }
        for (unsigned k = 0; k < channel.mNumRotationKeys; ++k) {
            const aiQuatKey& key = channel.mRotationKeys[k];
            // The glm constructor takes w first; passing x first would give a different rotation.
            keys.RotationKeys.emplace_back(key.mTime, glm::quat(key.mValue.w, key.mValue.x, key.mValue.y, key.mValue.z));
        }
        for (unsigned k = 0; k < channel.mNumScalingKeys; ++k) {
            const aiVectorKey& key = channel.mScalingKeys[k];
            keys.ScalingKeys.emplace_back(key.mTime, glm::vec3(key.mValue.x, key.mValue.y, key.mValue.z));
        }
        data.KeyframeMap.emplace(name, std::move(keys));
    }
    return data;
}

} // namespace

// Constructor and destructor are defaulted here, where Assimp::Importer is a complete type, as
// destroying the owned importer requires.
ModelImporter::ModelImporter() = default;
ModelImporter::~ModelImporter() = default;

namespace {

/// The words of an OFF header after its keyword, comments ('#' to the end of the line) left out;
/// reads the first two whole numbers, the vertex and face counts. False when the text does not
/// start with an OFF keyword (OFF, COFF, NOFF, STOFF, 4OFF, ...) or holds no two numbers.
bool offHeaderCounts(std::string_view text, std::uint64_t& vertices, std::uint64_t& faces) {
    // Compares characters directly because std::isspace is undefined for negative char values,
    // which the head of a binary file can hold.
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::size_t at = 0;
    while (at < text.size() && !isSpace(text[at])) ++at;
    const std::string_view keyword = text.substr(0, at);
    // The length is tested first: for a keyword under three characters size() - 3 would wrap
    // around and substr would throw. Text that begins with white space has an empty keyword and
    // ends here too.
    if (keyword.size() < 3 || keyword.size() > 8 || keyword.substr(keyword.size() - 3) != "OFF") return false;
    std::uint64_t counts[2] = {0, 0};
    for (std::uint64_t& count : counts) {
        // White space and comments can alternate, so this repeats until neither follows. "OFF #
        // cube", a new line and "8 6 12" give the counts 8 and 6.
        for (;;) {
            while (at < text.size() && isSpace(text[at])) ++at;
            if (at < text.size() && text[at] == '#') {
                while (at < text.size() && text[at] != '\n') ++at;
                continue;
            }
            break;
        }
        const std::size_t start = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            // Saturates: a count past any file's size is refused whatever its digits.
            count = count > (std::uint64_t{1} << 40) ? count : count * 10 + static_cast<std::uint64_t>(text[at] - '0');
            ++at;
        }
        // No digit here means no count: a minus sign, a letter or the end of the text. "8.5 6"
        // fails as well, since 8 is read and the second count then starts at the point.
        if (at == start) return false;
    }
    vertices = counts[0];
    faces = counts[1];
    return true;
}

} // namespace

// Judges a model by its first bytes and total size before Assimp parses it. True means refuse,
// with the reason in `error`; false leaves `error` untouched. Only the given head is searched, so
// a PLY header that ends beyond it is refused too.
bool ModelImporter::readerWouldHang(const char* head, std::size_t size, std::uint64_t fileSize, std::string& error) {
    // Assimp 5.2's PLY reader looks for the end of the header line by line and, at the end of
    // the file, starts over without end.
    const std::string_view text(head, size);
    if (text.size() >= 3 && (text.substr(0, 3) == "ply" || text.substr(0, 3) == "PLY") &&
        text.find("end_header") == std::string_view::npos) {
        error = "a PLY header without end_header";
        return true;
    }
    // Its OFF reader takes the header's counts as they stand, reserves for them and reads on
    // past the end of the file for as many vertices as the header announced.
    std::uint64_t vertices = 0;
    std::uint64_t faces = 0;
    if (offHeaderCounts(text, vertices, faces) &&
        vertices * MIN_OFF_VERTEX_BYTES + faces * MIN_OFF_FACE_BYTES > fileSize) {
        error = "an OFF header of " + std::to_string(vertices) + " vertices and " + std::to_string(faces) +
                " faces in a file of " + std::to_string(fileSize) + " bytes";
        return true;
    }
    return false;
}

bool ModelImporter::open(const std::string& path, std::string& error) {
    file = path;
    {
        // Assimp opens the file itself and would wait on a FIFO for ever, or read a device to
        // the end of memory: only a regular file of a bounded size reaches it.
        std::uint64_t fileSize = 0;
        // Also yields the file size that the OFF check below compares with the announced counts.
        if (!platform::checkRegularFile(path, MAX_FILE_BYTES, fileSize, error)) return false;
        std::ifstream in(path, std::ios::binary);
        std::string head(HEADER_LOOKAHEAD, '\0');
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        // A file shorter than the lookahead makes read fail, which is normal here; gcount tells
        // how much arrived, and the resize cuts off the unused zero bytes. A stream that did not
        // open leaves an empty head, which passes the check, and ReadFile then meets the problem
        // itself.
        head.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
        if (readerWouldHang(head.data(), head.size(), fileSize, error)) return false;
    }
    // Replacing the importer destroys the previous scene. The pointers in references, nodeOfName
    // and root dangle from here until adopt clears them, so nothing may use them in between.
    importer = std::make_unique<Assimp::Importer>();
    importedScene = importer->ReadFile(path, POST_PROCESS_FLAGS);
    return adopt(error);
}

// The same path as open without the file checks. `hint` tells Assimp the format, as a file
// extension would. A null `data` skips the head check, which would read through it, and is left to
// ReadFileFromMemory.
bool ModelImporter::openMemory(const void* data, std::size_t size, const std::string& hint, std::string& error) {
    file = "<memory>";
    if (data && readerWouldHang(static_cast<const char*>(data), std::min(size, HEADER_LOOKAHEAD), size, error))
        return false;
    importer = std::make_unique<Assimp::Importer>();
    importedScene = importer->ReadFileFromMemory(data, size, POST_PROCESS_FLAGS, hint.c_str());
    return adopt(error);
}

// Takes over the result of the last read. The old lists are cleared before the first test, so
// after a failure there are no references and fill refuses every index.
bool ModelImporter::adopt(std::string& error) {
    nodeMap.clear();
    nodeOfName.clear();
    references.clear();
    // The new records start without parents or children, so the next mesh with bones has to link
    // them again.
    nodesLinked = false;
    root = nullptr;
    if (!importedScene) {
        error = std::string("not read: ") + importer->GetErrorString();
        return false;
    }
    if (importedScene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) {
        error = "the imported scene is incomplete";
        return false;
    }
    if (!importedScene->mRootNode) {
        error = "the imported scene has no root node";
        return false;
    }
    root = importedScene->mRootNode;
    if (!checkNodeTree(error)) return false;
    buildNodeMap(root);
    // Starting from the identity makes the root's own transform part of each listed transform.
    // buildSkeleton counts on this when it leaves the global inverse at identity.
    listMeshes(root, glm::mat4(1.0f));
    return true;
}

// Walks with an explicit stack, since it must survive the very trees it is there to refuse. adopt
// has to call it before buildNodeMap and listMeshes.
bool ModelImporter::checkNodeTree(std::string& error) const {
    // The walks below recurse: a tree deeper than this, or one that loops, is refused first.
    // Empty child slots (some readers leave them) are skipped by every walk.
    std::vector<std::pair<const aiNode*, std::size_t>> pending{{root, 1}};
    std::size_t nodes = 0;
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        // The root counts as level 1, and a node exactly at the limit still passes. A loop needs
        // no list of visited nodes: each turn adds to the depth and the node count until one limit
        // ends the walk.
        if (depth > MAX_NODE_DEPTH) {
            error = "the imported node tree is deeper than " + std::to_string(MAX_NODE_DEPTH) + " levels";
            return false;
        }
        if (++nodes > MAX_NODES) {
            error = "the imported node tree has more than " + std::to_string(MAX_NODES) + " nodes (or loops)";
            return false;
        }
        for (unsigned i = 0; node->mChildren && i < node->mNumChildren; ++i)
            if (node->mChildren[i]) pending.emplace_back(node->mChildren[i], depth + 1);
    }
    return true;
}

// Parents are visited before their children, and the first node with a name makes the record;
// later ones with that name add nothing. nodeOfName remembers which node it was, for the walk up
// in placementOf and the ownership test in linkNodes.
void ModelImporter::buildNodeMap(const aiNode* node) {
    const std::string name(node->mName.C_Str());
    if (!nodeMap.contains(name)) {
        auto record = std::make_shared<BoneNode>();
        record->Name = name;
        record->Transform = toGLM(node->mTransformation);
        nodeMap.emplace(name, std::move(record));
        nodeOfName.emplace(name, node);
    }
    for (unsigned i = 0; node->mChildren && i < node->mNumChildren; ++i)
        if (node->mChildren[i]) buildNodeMap(node->mChildren[i]);
}

// A mesh used by two nodes is listed twice, each time with its own transform. The parent's matrix
// stands on the left because the node's local transform acts on a vertex first.
void ModelImporter::listMeshes(const aiNode* node, const glm::mat4& parentTransform) {
    const glm::mat4 global = parentTransform * toGLM(node->mTransformation);
    for (unsigned i = 0; i < node->mNumMeshes && node->mMeshes; ++i) {
        const unsigned index = node->mMeshes[i];
        // Unusable entries are skipped without a gap, so the index given to fill counts the
        // references kept here, not the scene's meshes.
        if (index >= importedScene->mNumMeshes) continue;
        const aiMesh* mesh = importedScene->mMeshes[index];
        if (!mesh) continue;
        references.push_back({mesh, file + " - " + mesh->mName.C_Str(), global});
    }
    for (unsigned i = 0; node->mChildren && i < node->mNumChildren; ++i)
        if (node->mChildren[i]) listMeshes(node->mChildren[i], global);
}

// Finds the matrix that puts a mesh's vertices into model space. For a skinned mesh it is the bone
// node's global matrix times the bone's offset, not the mesh node's transform: a bone node 5 up
// with an offset of 3 down places the mesh 2 up. Without a usable bone the node's transform
// serves.
glm::mat4 ModelImporter::placementOf(const MeshReference& reference) const {
    const aiMesh& mesh = *reference.mesh;
    // The bone that carries the most weight speaks for the skin's rest pose.
    const aiBone* heaviest = nullptr;
    float heaviestWeight = 0.0f;
    for (unsigned b = 0; b < mesh.mNumBones; ++b) {
        float total = 0.0f;
        for (unsigned w = 0; w < mesh.mBones[b]->mNumWeights; ++w) total += mesh.mBones[b]->mWeights[w].mWeight;
        // The comparison is strict and starts at 0, so a bone without weight is never chosen and
        // the earlier of two equal bones stays.
        if (total > heaviestWeight) {
            heaviestWeight = total;
            heaviest = mesh.mBones[b];
        }
    }
    if (!heaviest) return reference.nodeTransform;
    const auto node = nodeOfName.find(heaviest->mName.C_Str());
    if (node == nodeOfName.end()) return reference.nodeTransform;
    glm::mat4 global(1.0f);
    // Climbs to the root, multiplying each parent on the left: for root, hip and knee the result
    // is root x hip x knee.
    for (const aiNode* n = node->second; n; n = n->mParent) global = toGLM(n->mTransformation) * global;
    const glm::mat4 rest = global * toGLM(heaviest->mOffsetMatrix);
    // A collapsed or broken rest pose cannot be undone by the bone matrices: keep the node's.
    const float determinant = glm::determinant(rest);
    // The finite test stands apart because a NaN would pass the comparison. The absolute value
    // keeps mirrored poses, whose determinant is negative. A uniform scale of 0.001 gives 1e-9 and
    // passes; 0.00001 gives 1e-15 and falls back. fill inverts the returned matrix.
    if (!std::isfinite(determinant) || std::abs(determinant) < 1e-12f) return reference.nodeTransform;
    return rest;
}

// Hangs each record under the record of its nearest recorded ancestor. buildNodeMap recorded that
// ancestor's name earlier than the node's own, so links cannot form a loop;
// MeshSkeleton::boneTransforms needs this, as it walks the children without a guard.
void ModelImporter::linkNodes(const aiNode* node) {
    // Only the node a record was made from links it, so a repeated name cannot link twice.
    const auto own = nodeOfName.find(node->mName.C_Str());
    if (own != nodeOfName.end() && own->second == node) {
        for (const aiNode* up = node->mParent; up; up = up->mParent) {
            if (const auto parent = nodeMap.find(up->mName.C_Str()); parent != nodeMap.end()) {
                const std::shared_ptr<BoneNode>& record = nodeMap.at(node->mName.C_Str());
                // The upward pointer is raw because the parent's child list already owns the
                // record; shared pointers both ways would never be released.
                record->Parent = parent->second.get();
                parent->second->Children.push_back(record);
                break;
            }
        }
    }
    for (unsigned i = 0; node->mChildren && i < node->mNumChildren; ++i)
        if (node->mChildren[i]) linkNodes(node->mChildren[i]);
}

// Covers all listed meshes, so one unknown bone refuses each skinned mesh of the model, while
// meshes without bones can still be filled. boneTransforms reaches bones only through nodes and
// would never update such a bone.
bool ModelImporter::checkBones(std::string& error) const {
    for (const MeshReference& reference : references) {
        for (unsigned b = 0; b < reference.mesh->mNumBones; ++b) {
            const char* bone = reference.mesh->mBones[b]->mName.C_Str();
            if (!nodeMap.contains(bone)) {
                error = std::string("bone \"") + bone + "\" of mesh \"" + reference.mesh->mName.C_Str() +
                        "\" is not a node of the scene";
                return false;
            }
        }
    }
    return true;
}

void ModelImporter::buildSkeleton(const aiMesh& source, MeshSkeleton& skeleton, std::vector<glm::vec4>& ids,
                                  std::vector<glm::vec4>& weights) const {
    // One entry per source vertex; fill copies them out per corner later. The zero weights also
    // mark the slots as free.
    ids.assign(source.mNumVertices, glm::vec4(0.0f));
    weights.assign(source.mNumVertices, glm::vec4(0.0f));
    for (unsigned b = 0; b < source.mNumBones; ++b) {
        const aiBone& bone = *source.mBones[b];
        const std::string name(bone.mName.C_Str());
        std::uint32_t index = 0;
        if (const auto known = skeleton.m_BoneMapping.find(name); known != skeleton.m_BoneMapping.end()) {
            index = known->second;
        } else {
            // The counter, the name mapping and m_BoneInfo grow together, which keeps each index
            // valid for m_BoneInfo. A repeated bone name reuses its index and overwrites the
            // offset.
            index = skeleton.m_NumBones++;
            skeleton.m_BoneMapping.emplace(name, index);
            skeleton.m_BoneInfo.emplace_back();
        }
        skeleton.m_BoneInfo[index].BoneOffset = toGLM(bone.mOffsetMatrix);
        for (unsigned w = 0; w < bone.mNumWeights; ++w) {
            const aiVertexWeight& weight = bone.mWeights[w];
            if (weight.mVertexId >= source.mNumVertices) continue;
            glm::vec4& vertexIDs = ids[weight.mVertexId];
            glm::vec4& vertexWeights = weights[weight.mVertexId];
            // The first free slot takes the influence; a fifth one is dropped.
            for (int slot = 0; slot < 4; ++slot) {
                // An influence of weight 0 leaves its slot free for the next: weights 0.4, 0 and
                // 0.6 end up as 0.4 and 0.6 in slots 0 and 1.
                if (vertexWeights[slot] == 0.0f) {
                    vertexIDs[slot] = static_cast<float>(index);
                    vertexWeights[slot] = weight.mWeight;
                    break;
                }
            }
        }
    }
    // The root is the first node recorded, so the lookup finds its own record. Sharing it keeps
    // the whole hierarchy alive after the importer is gone.
    skeleton.m_RootNode = nodeMap.at(root->mName.C_Str());
    // The model's space keeps the root's transform, as static meshes do.
    skeleton.m_GlobalInverseTransform = glm::mat4(1.0f);
    for (unsigned a = 0; a < importedScene->mNumAnimations; ++a) {
        const aiAnimation& animation = *importedScene->mAnimations[a];
        std::string name(animation.mName.C_Str());
        // Numbered by the animations already stored: after "Walk", an unnamed one becomes
        // "Animation 1". A name that is already taken keeps its first animation.
        if (name.empty()) name = "Animation " + std::to_string(skeleton.numAnimations());
        skeleton.addAnimation(name, convertAnimation(animation));
    }
}

// Gathers everything in local data and changes `mesh` only at the end, so a false return leaves it
// as it was.
bool ModelImporter::fill(std::size_t index, Mesh& mesh, std::string& error, float threshold) {
    if (index >= references.size()) {
        error = "no mesh " + std::to_string(index) + " in " + file;
        return false;
    }
    const aiMesh& source = *references[index].mesh;
    if (source.HasBones()) {
        if (!checkBones(error)) return false;
        // Once per scene: a second run would append every child to its parent again.
        if (!nodesLinked) {
            linkNodes(root);
            nodesLinked = true;
        }
    }

    const glm::mat4 placement = placementOf(references[index]);
    // The inverse transpose keeps normals perpendicular under uneven scaling. With a scale of (2,
    // 1, 1), normal (1, 1, 0) becomes (0.5, 1, 0) and the edge (1, -1, 0) becomes (2, -1, 0);
    // their dot product is still 0.
    const glm::mat3 normalPlacement = glm::inverseTranspose(glm::mat3(placement));
    const bool mirrored = glm::determinant(glm::mat3(placement)) < 0.0f;

    std::unique_ptr<MeshSkeleton> skeleton;
    std::vector<glm::vec4> vertexBoneIDs, vertexBoneWeights;
    if (source.HasBones()) {
        skeleton = std::make_unique<MeshSkeleton>();
        buildSkeleton(source, *skeleton, vertexBoneIDs, vertexBoneWeights);
        // Bones move the placed vertices: undo the placement before the offset.
        const glm::mat4 unplace = glm::inverse(placement);
        // The rightmost matrix acts first: a placed vertex goes back to mesh space, then into bone
        // space. Where the placement came from a bone, that bone's matrix at rest cancels to the
        // identity.
        for (BoneInfo& bone : skeleton->m_BoneInfo) bone.BoneOffset = bone.BoneOffset * unplace;
        // The shaders hold 100 bone matrices: more would skin with the wrong bones.
        if (skeleton->m_NumBones > MAX_SHADER_BONES) {
            error = "mesh \"" + std::string(source.mName.C_Str()) + "\" has " + std::to_string(skeleton->m_NumBones) +
                    " bones, more than the " + std::to_string(MAX_SHADER_BONES) + " the shaders take";
            return false;
        }
        // The negated comparison also counts a sum that is NaN.
        const auto unweighted = std::count_if(vertexBoneWeights.begin(), vertexBoneWeights.end(), [](const glm::vec4& w) {
            return !(w.x + w.y + w.z + w.w > 0.0f);
        });
        if (unweighted > 0)
            std::cout << "(Mesh) " << file << ": " << unweighted << " vertices of mesh \"" << source.mName.C_Str()
                      << "\" have no bone weight; they keep their place when it is animated" << std::endl;
    }

    // Corners in face order: indexed formats share vertices between faces, so the vertex list
    // itself is not a triangle list.
    MeshImportedData data;
    const aiVector3D* uvs = source.mTextureCoords[0];
    std::size_t notFinite = 0;
    for (unsigned f = 0; source.mFaces && source.mVertices && f < source.mNumFaces; ++f) {
        const aiFace& face = source.mFaces[f];
        if (face.mNumIndices < 3 || !face.mIndices) continue; // points and lines
        // Tested before any vertex array is read, the bone arrays included, since they are indexed
        // by the same numbers.
        if (face.mIndices[0] >= source.mNumVertices || face.mIndices[1] >= source.mNumVertices ||
            face.mIndices[2] >= source.mNumVertices)
            continue;
        // A corner at infinity (or NaN) would make the whole mesh's bounds and culling useless.
        bool finite = true;
        // Tests the placed position, because the placement itself can overflow a finite one. All
        // three corners are checked before any is stored, so the lists keep growing by whole
        // triangles.
        for (unsigned c = 0; c < 3; ++c) {
            const aiVector3D& p = source.mVertices[face.mIndices[c]];
            const glm::vec3 placed(placement * glm::vec4(p.x, p.y, p.z, 1.0f));
            finite = finite && std::isfinite(placed.x) && std::isfinite(placed.y) && std::isfinite(placed.z);
        }
        if (!finite) {
            ++notFinite;
            continue;
        }
        for (unsigned corner = 0; corner < 3; ++corner) {
            // A mirroring placement reverses the winding; taking corners 0, 1, 2 as 0, 2, 1
            // restores it.
            const unsigned c = mirrored ? (3 - corner) % 3 : corner;
            const unsigned v = face.mIndices[c];
            const aiVector3D& p = source.mVertices[v];
            data.points.emplace_back(glm::vec3(placement * glm::vec4(p.x, p.y, p.z, 1.0f)));
            data.uvs.push_back(uvs ? glm::vec2(uvs[v].x, uvs[v].y) : glm::vec2(0.0f));
            if (source.mNormals) {
                const aiVector3D& n = source.mNormals[v];
                const glm::vec3 turned = normalPlacement * glm::vec3(n.x, n.y, n.z);
                const float length = glm::length(turned);
                data.normals.push_back(length > 0.0f && std::isfinite(length) ? turned / length : glm::vec3(n.x, n.y, n.z));
            }
            // Waits for the third corner, since the normal needs all three points. They are
            // already placed and in their final order, so neither normalPlacement nor the
            // mirroring applies again. One insert of three brings the normals level with the
            // points; a triangle without area gets +z.
            if (!source.mNormals && corner == 2) {
                // A file without normals: the triangle's own (flat shading), not a black zero.
                const std::size_t first = data.points.size() - 3;
                const glm::vec3 n = glm::cross(data.points[first + 1] - data.points[first], data.points[first + 2] - data.points[first]);
                const float length = glm::length(n);
                const glm::vec3 unit = length > 0.0f && std::isfinite(length) ? n / length : glm::vec3(0.0f, 0.0f, 1.0f);
                data.normals.insert(data.normals.end(), 3, unit);
            }
            if (skeleton) {
                data.boneIDs.push_back(vertexBoneIDs[v]);
                data.boneWeights.push_back(vertexBoneWeights[v]);
            }
        }
    }
    if (notFinite > 0)
        std::cout << "(Mesh) " << file << ": " << notFinite << " triangles of mesh \"" << source.mName.C_Str()
                  << "\" with infinite or NaN corners left out" << std::endl;
    // The first change to `mesh`. Ownership moves out and leaves `skeleton` null, so this must
    // follow the corner loop, which tests it. A source without bones passes a null pointer.
    mesh.setSkeleton(std::move(skeleton));
    // Needs the finished list, in which every three entries form a triangle, and runs before the
    // same data goes to finalizeVertexData.
    calculateTangentSpace(data);
    finalizeVertexData(mesh, data, threshold);
    return true;
}

} // namespace Engine::epriv
