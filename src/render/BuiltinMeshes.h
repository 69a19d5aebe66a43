#pragma once
// The OBJ-style texts of the renderer's built-in meshes, made into meshes with the Mesh text
// constructor at set-up. Counts are those after welding:
//   cube       corners at +-1, 8 positions, 20 uvs, 6 normals, 12 triangles (24 vertices);
//   icosphere  unit radius, twice-subdivided icosahedron: 162 vertices, 320 triangles
//              (point-light volume);
//   cone       apex at the origin, unit-radius base at z = -1, 27 sides: 29 vertices,
//              54 triangles (spot-light volume);
//   cylinder   radius 1 from z = -1 to z = 1, 21 sides: 44 vertices, 84 triangles (rod-light
//              volume).
// The light volumes hold positions only. All triangles wind counter-clockwise seen from outside.
// The two unit planes ("FontPlane", "Plane") come from the plane constructor instead.

#include <string_view>

namespace Engine::epriv {

extern const std::string_view CUBE_MESH_TEXT;
extern const std::string_view ICOSPHERE_MESH_TEXT;
extern const std::string_view CONE_MESH_TEXT;
extern const std::string_view CYLINDER_MESH_TEXT;

} // namespace Engine::epriv
