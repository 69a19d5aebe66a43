#pragma once
// OBJ-style mesh text, as the engine embeds it for its built-in shapes: "v x y z", "vt u v",
// "vn x y z" and "f" lines (triangles or quads, either "p/t/n" triples or position indices only).
// A pure parser: no GL, no files, no globals; safe on any input.

#include <cstddef>
#include <string_view>

namespace Engine::epriv {

struct MeshImportedData;

/**
 * @brief Parses `text` into the file lists and the corner lists of `out`.
 *
 * Lines are separated by "\n". Lines starting with "o" are skipped; "v " adds a file position,
 * "vt" a file uv (stored as (u, 1 - v)), "vn" a file normal; numbers a line lacks count as 0.
 * "f " adds a face: first read as up to four "p/t/n" triples; if that yields fewer than three
 * numbers, as up to four position indices. 3, 6 or 9 numbers make the triangle (c1, c2, c3); 4, 8
 * or 12 the quad (c1, c2, c3) + (c1, c3, c4); any other count nothing. Indices are 1-based and 0
 * reads as 1, so corners a line leaves out use index 1.
 *
 * After the last line every triangle becomes three corners: its file positions, and, when the
 * text has uvs (normals) at all, its uvs (normals). Corners of position-only faces get a zero uv
 * and a zero normal in a text that has such lines. A triangle with an index outside its list is
 * skipped.
 * @return the number of triangles skipped.
 */
std::size_t parseObjText(std::string_view text, MeshImportedData& out);

} // namespace Engine::epriv
