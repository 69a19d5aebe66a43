#pragma once
// calculateTangentSpace: per-corner tangents and binormals of flat triangle lists, from the
// corners' positions, uvs and normals. Pure: no GL, no globals; runs on the loading thread.

namespace Engine::epriv {

struct MeshImportedData;

/**
 * @brief Appends one tangent and one binormal per corner of every whole triangle of `data`
 * (three consecutive corners each).
 *
 * A missing uv or normal counts as zero. Without any normals nothing is computed and both lists
 * stay as they are. The tangent and binormal directions come from the uv gradients (their sign
 * follows the uv winding), are made perpendicular to the corner's normal component-wise, and a
 * degenerate one (NaN) is rebuilt from the other with a cross product; finally every binormal is
 * orthogonalised against its normal.
 */
void calculateTangentSpace(MeshImportedData& data);

} // namespace Engine::epriv
