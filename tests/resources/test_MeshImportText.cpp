// The OBJ text parser, the tangent space and the welding of text meshes, and the built-in mesh
// texts: counts after welding, orientation and size.
#include "render/BuiltinMeshes.h"
#include "resources/Mesh.h"
#include "resources/MeshImportedData.h"
#include "resources/ObjText.h"
#include "resources/TangentSpace.h"
#include "resources/VertexData.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using Engine::Mesh;
using Engine::epriv::MeshImportedData;
using Engine::epriv::parseObjText;

namespace {

const std::string kFourPositions = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";

/// Parses, adds the tangent space and welds into an unloaded mesh, as the text constructor
/// does before it uploads.
void buildFromText(Mesh& mesh, std::string_view text, float threshold = Mesh::DEFAULT_THRESHOLD) {
    MeshImportedData data;
    parseObjText(text, data);
    Engine::epriv::calculateTangentSpace(data);
    Engine::epriv::finalizeVertexData(mesh, data, threshold);
}

} // namespace

TEST(ObjText, PositionOnlyQuadGivesTwoTrianglesAndWeldsToFourVertices) {
    MeshImportedData data;
    EXPECT_EQ(parseObjText(kFourPositions + "f 1 2 3 4\n", data), 0u);
    const std::vector<glm::vec3> expected = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    EXPECT_EQ(data.points, expected);
    EXPECT_TRUE(data.uvs.empty());
    EXPECT_TRUE(data.normals.empty());

    Mesh mesh;
    buildFromText(mesh, kFourPositions + "f 1 2 3 4\n");
    ASSERT_NE(mesh.getVertexData(), nullptr);
    EXPECT_EQ(mesh.getVertexData()->counts[0], 4u);
    EXPECT_EQ(mesh.getVertexData()->indices, (std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3}));
}

TEST(ObjText, FaceNumberCountsDecideTriangleQuadOrNothing) {
    const std::string lists = kFourPositions + "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 0 1\n";
    struct Case {
        const char* face;
        std::size_t corners;
    } cases[] = {
        {"f 1/1/1 2/2/1 3/3/1", 3},          // 9 numbers: one triangle
        {"f 1/1/1 2/2/1 3/3/1 4/4/1", 6},    // 12 numbers: a quad
        {"f 1/1/1 2/2/1", 3},                // 6 numbers: a triangle, its third corner reads as 1
        {"f 1/1/1 2/2/1 3/3", 6},            // 8 numbers: a quad
        {"f 1 2 3", 3},                      // positions only
        {"f 1 2 3 4", 6},
        {"f 1 2", 0},                        // two numbers: nothing
        {"f 1/1/1 2/2/1 3/3/1 4/4/1 1/1/1", 6}, // a fifth corner is not read
        {"f 1//1 2//1 3//1", 0},             // "p//n" stops after one number either way
        {"f", 0},
        {"fx 1 2 3", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        MeshImportedData data;
        parseObjText(lists + c.face + "\n", data);
        EXPECT_EQ(data.points.size(), c.corners);
        EXPECT_EQ(data.uvs.size(), c.corners);
        EXPECT_EQ(data.normals.size(), c.corners);
    }
}

TEST(ObjText, ListsAreReadAsDefinedAndZeroIndicesReadAsOne) {
    MeshImportedData data;
    parseObjText("o Thing\nv 1 2 3\nv 4 5\nvt 0.25 0.75\nvn 0 1 0\n# comment\nf 0/0/0 2/1/1 1/1/0\n", data);
    ASSERT_EQ(data.file_points.size(), 2u);
    EXPECT_EQ(data.file_points[1], glm::vec3(4, 5, 0)); // a missing number reads as 0
    ASSERT_EQ(data.file_uvs.size(), 1u);
    EXPECT_EQ(data.file_uvs[0], glm::vec2(0.25f, 0.25f)); // stored as (u, 1 - v)
    ASSERT_EQ(data.points.size(), 3u);
    EXPECT_EQ(data.points[0], glm::vec3(1, 2, 3));
    EXPECT_EQ(data.points[1], glm::vec3(4, 5, 0));
    EXPECT_EQ(data.normals[2], glm::vec3(0, 1, 0));
}

TEST(ObjText, TrianglesWithIndicesOutsideTheirListsAreSkipped) {
    const std::string lists = kFourPositions + "vt 0 0\nvn 0 0 1\n";
    struct Case {
        const char* faces;
        std::size_t skipped, corners;
    } cases[] = {
        {"f 1/1/1 2/1/1 5/1/1", 1, 0},        // position past the list
        {"f 1/1/1 2/2/1 3/1/1", 1, 0},        // uv past the list
        {"f 1/1/1 2/1/2 3/1/1", 1, 0},        // normal past the list
        {"f -1/1/1 2/1/1 3/1/1", 1, 0},       // negative
        {"f 1/1/1 2/1/1 3/1/1 9/1/1", 1, 3},  // only the quad's second triangle is bad
        {"f 99999999999999999999 1 2", 1, 0}, // saturates, still outside
        {"f 1/1/1 2/1/1 3/1/1", 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faces);
        MeshImportedData data;
        EXPECT_EQ(parseObjText(lists + c.faces + "\n", data), c.skipped);
        EXPECT_EQ(data.points.size(), c.corners);
    }
}

TEST(ObjText, PositionOnlyFacesInATextWithUvsAndNormalsGetZeroes) {
    MeshImportedData data;
    parseObjText(kFourPositions + "vt 0.5 0.5\nvn 0 0 1\nf 1 2 3\n", data);
    ASSERT_EQ(data.uvs.size(), 3u);
    ASSERT_EQ(data.normals.size(), 3u);
    EXPECT_EQ(data.uvs[0], glm::vec2(0.0f));
    EXPECT_EQ(data.normals[0], glm::vec3(0.0f));
}

TEST(TangentSpace, FollowsTheUvGradientsAndRebuildsADegenerateTangent) {
    MeshImportedData data;
    data.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    data.uvs = {{0, 0}, {1, 0}, {0, 1}};
    data.normals.assign(3, glm::vec3(0, 0, 1));
    Engine::epriv::calculateTangentSpace(data);
    ASSERT_EQ(data.tangents.size(), 3u);
    ASSERT_EQ(data.binormals.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(data.tangents[i], glm::vec3(1, 0, 0));
        EXPECT_EQ(data.binormals[i], glm::vec3(0, -1, 0)); // the uv winding is negative here
    }

    // A normal along the tangent direction leaves nothing of it: the tangent is rebuilt from
    // the binormal and stays perpendicular to the normal.
    MeshImportedData along;
    along.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    along.uvs.assign(3, glm::vec2(0.5f)); // no uv gradient: (0, 1), (1, 0) is used
    along.normals.assign(3, glm::vec3(0, 1, 0));
    Engine::epriv::calculateTangentSpace(along);
    ASSERT_EQ(along.tangents.size(), 3u);
    for (const glm::vec3& t : along.tangents) {
        EXPECT_FALSE(std::isnan(t.x) || std::isnan(t.y) || std::isnan(t.z));
        EXPECT_NEAR(glm::length(t), 1.0f, 1e-6f);
        EXPECT_NEAR(glm::dot(t, glm::vec3(0, 1, 0)), 0.0f, 1e-6f);
    }

    MeshImportedData noNormals;
    noNormals.points = data.points;
    noNormals.uvs = data.uvs;
    Engine::epriv::calculateTangentSpace(noNormals);
    EXPECT_TRUE(noNormals.tangents.empty());
    EXPECT_TRUE(noNormals.binormals.empty());
}

TEST(Welding, CornersExactlyOneThresholdApartStayApart) {
    struct Case {
        float offset, threshold;
        std::size_t vertices;
    } cases[] = {
        {0.25f, 0.25f, 4},             // exactly the threshold: not welded
        {0.2f, 0.25f, 3},              // inside: welded with the first corner
        {0.0005f, 0.0005f, 4},         // the default threshold, exactly
        {0.0f, 0.0f, 4},               // threshold 0 never welds
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        MeshImportedData data;
        // Two triangles; the second's first corner sits `offset` away from the first's.
        data.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {c.offset, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        if (c.threshold == 0.0f) data.indices = {0, 1, 2, 3, 4, 5};
        Mesh mesh;
        Engine::epriv::finalizeVertexData(mesh, data, c.threshold);
        const std::size_t expected = c.threshold == 0.0f ? 6 : c.vertices;
        EXPECT_EQ(mesh.getVertexData()->counts[0], expected);
        EXPECT_EQ(mesh.getVertexData()->indices.size(), 6u);
    }
}

TEST(BuiltinMeshes, WeldToTheirVertexCountsFaceOutwardsAndHaveUnitRadius) {
    struct Case {
        const char* name;
        std::string_view text;
        std::size_t vertices, triangles;
        glm::vec3 inside;
    } cases[] = {
        {"cube", Engine::epriv::CUBE_MESH_TEXT, 24, 12, {0, 0, 0}},
        {"icosphere", Engine::epriv::ICOSPHERE_MESH_TEXT, 162, 320, {0, 0, 0}},
        {"cone", Engine::epriv::CONE_MESH_TEXT, 29, 54, {0, 0, -0.5f}},
        {"cylinder", Engine::epriv::CYLINDER_MESH_TEXT, 44, 84, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeshImportedData data;
        EXPECT_EQ(parseObjText(c.text, data), 0u);
        EXPECT_EQ(data.points.size(), c.triangles * 3);
        for (std::size_t t = 0; t < data.points.size(); t += 3) {
            const glm::vec3 n = glm::cross(data.points[t + 1] - data.points[t], data.points[t + 2] - data.points[t]);
            const glm::vec3 centre = (data.points[t] + data.points[t + 1] + data.points[t + 2]) / 3.0f;
            EXPECT_GT(glm::dot(n, centre - c.inside), 0.0f) << "triangle " << t / 3;
        }

        Mesh mesh;
        buildFromText(mesh, c.text);
        EXPECT_EQ(mesh.getVertexData()->counts[0], c.vertices);
        EXPECT_EQ(mesh.getVertexData()->indices.size(), c.triangles * 3);
        EXPECT_NEAR(mesh.getRadius(), 1.0f, 1e-6f);
    }
}

TEST(BuiltinMeshes, CubeListsItsDesignedAttributes) {
    MeshImportedData data;
    parseObjText(Engine::epriv::CUBE_MESH_TEXT, data);
    EXPECT_EQ(data.file_points.size(), 8u);
    EXPECT_EQ(data.file_uvs.size(), 20u);
    EXPECT_EQ(data.file_normals.size(), 6u);
    // Each corner's normal points the way its face does.
    for (std::size_t i = 0; i < data.points.size(); ++i) {
        EXPECT_FLOAT_EQ(glm::dot(data.points[i], data.normals[i]), 1.0f);
    }
}
