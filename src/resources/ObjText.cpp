/*
 * Parses OBJ text into an unindexed triangle list, three corners per triangle. A first pass over
 * the lines collects positions, uvs and normals and queues face corners as indices; a second
 * resolves those indices, so a face may name a point that appears later in the text. Indices count
 * from the start of the file_ lists in out, so these should be empty on entry.
 */
#include "resources/ObjText.h"

#include "resources/MeshImportedData.h"

#include <array>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

namespace Engine::epriv {

namespace {

// The readers below follow the scanf conversions the text format was defined with: "%d" and
// "%f" skip leading white space, a blank in the format matches any amount of it (none
// included), and any other format character must match exactly. Values out of range saturate
// instead of being undefined.

const char* skipSpace(const char* p) {
    while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p))) ++p;
    return p;
}

// Moves p only on success, so a caller can stop or try another format from the same place. The
// clamp matters where long is wider than int: "3000000000" becomes INT_MAX.
bool readInt(const char*& p, int& value) {
    const char* start = skipSpace(p);
    char* end = nullptr;
    const long v = std::strtol(start, &end, 10);
    if (end == start) return false;
    value = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
    p = end;
    return true;
}

bool readFloat(const char*& p, float& value) {
    const char* start = skipSpace(p);
    char* end = nullptr;
    const float v = std::strtof(start, &end);
    if (end == start) return false;
    value = v;
    p = end;
    return true;
}

/// Up to `count` floats separated by white space ("%f %f %f"); unread ones stay 0.
template <std::size_t N> std::array<float, N> readFloats(const std::string& line) {
    std::array<float, N> values{};
    const char* p = line.c_str();
    for (std::size_t i = 0; i < N; ++i) {
        if (!readFloat(p, values[i])) break;
    }
    return values;
}

/// The corner indices of one face line; 0 means "not given".
struct FaceLine {
    std::array<int, 4> position{};
    std::array<int, 4> uv{};
    std::array<int, 4> normal{};
    int numbers = 0;
    bool positionsOnly = false;
};

// Tries full triples first, then bare positions from the start of the text. "1 2 3" yields one
// number in the first attempt, as no '/' follows the 1, and three in the second.
FaceLine readFace(const std::string& rest) {
    FaceLine face;
    // "%d/%d/%d %d/%d/%d %d/%d/%d %d/%d/%d"
    const char* p = rest.c_str();
    for (int k = 0; k < 12; ++k) {
        if (k % 3 != 0) {
            if (*p != '/') break;
            ++p;
        }
        int value = 0;
        if (!readInt(p, value)) break;
        const int corner = k / 3;
        (k % 3 == 0 ? face.position : k % 3 == 1 ? face.uv : face.normal)[static_cast<std::size_t>(corner)] = value;
        ++face.numbers;
    }
    // Fewer than three numbers means not even one triple was complete; the partial result is
    // thrown away.
    if (face.numbers >= 3) return face;

    // "%d %d %d %d"
    face = FaceLine{};
    face.positionsOnly = true;
    p = rest.c_str();
    for (std::size_t k = 0; k < 4; ++k) {
        if (!readInt(p, face.position[k])) break;
        ++face.numbers;
    }
    return face;
}

struct Corner {
    int position, uv, normal; ///< 1-based; 0 = none (position-only faces)
};

} // namespace

std::size_t parseObjText(std::string_view text, MeshImportedData& out) {
    std::vector<Corner> corners;
    std::string line;
    std::size_t begin = 0;
    // begin may equal the size after a final newline, giving one more, empty line. Without that
    // newline end is the size and begin passes it: the 7 characters of "v 1 2 3" leave begin at 8.
    while (begin <= text.size()) {
        std::size_t end = text.find('\n', begin);
        if (end == std::string_view::npos) end = text.size();
        // Copied into a string because the number readers need a terminating null; it also keeps
        // them from running on into the next line.
        line.assign(text.substr(begin, end - begin));
        begin = end + 1;

        if (line.empty() || line[0] == 'o') continue;
        if (line.starts_with("v ")) {
            const auto v = readFloats<3>(line.substr(2));
            out.file_points.emplace_back(v[0], v[1], v[2]);
        } else if (line.starts_with("vt")) {
            const auto v = readFloats<2>(line.substr(2));
            // Flips v vertically: 0.25 is stored as 0.75.
            out.file_uvs.emplace_back(v[0], 1.0f - v[1]);
        } else if (line.starts_with("vn")) {
            const auto v = readFloats<3>(line.substr(2));
            out.file_normals.emplace_back(v[0], v[1], v[2]);
        } else if (line.starts_with("f ")) {
            FaceLine face = readFace(line.substr(2));
            std::array<Corner, 4> c{};
            for (std::size_t k = 0; k < 4; ++k) {
                // An index left at 0 becomes 1; for uv and normal, 0 survives only in
                // position-only faces, where it means none.
                auto oneBased = [](int index) { return index == 0 ? 1 : index; };
                c[k].position = oneBased(face.position[k]);
                c[k].uv = face.positionsOnly ? 0 : oneBased(face.uv[k]);
                c[k].normal = face.positionsOnly ? 0 : oneBased(face.normal[k]);
            }
            // The count of numbers gives the shape: 9 is three triples, 12 is four, while 3 and 4
            // also cover bare positions. A count such as 5 adds no triangle.
            switch (face.numbers) {
            case 3:
            case 6:
            case 9:
                corners.insert(corners.end(), {c[0], c[1], c[2]});
                break;
            case 4:
            case 8:
            case 12:
                // Splits the quad along its first diagonal: corners 1 2 3 4 become 1 2 3 and 1 3
                // 4, with the winding kept.
                corners.insert(corners.end(), {c[0], c[1], c[2], c[0], c[2], c[3]});
                break;
            default:
                break;
            }
        }
    }

    const bool hasUVs = !out.file_uvs.empty();
    const bool hasNormals = !out.file_normals.empty();
    // The test for at least 1 comes before the cast, which would turn a negative index into a huge
    // one.
    auto inList = [](int index, std::size_t size) {
        return index >= 1 && static_cast<std::size_t>(index) <= size;
    };
    std::size_t skipped = 0;
    for (std::size_t t = 0; t + 3 <= corners.size(); t += 3) {
        bool valid = true;
        for (std::size_t k = t; k < t + 3; ++k) {
            const Corner& c = corners[k];
            valid = valid && inList(c.position, out.file_points.size());
            // Indices into an absent uv list are ignored, so a face that names uvs in a text
            // without any is still accepted.
            if (hasUVs && c.uv != 0) valid = valid && inList(c.uv, out.file_uvs.size());
            if (hasNormals && c.normal != 0) valid = valid && inList(c.normal, out.file_normals.size());
        }
        if (!valid) {
            ++skipped;
            continue;
        }
        for (std::size_t k = t; k < t + 3; ++k) {
            const Corner& c = corners[k];
            out.points.push_back(out.file_points[static_cast<std::size_t>(c.position - 1)]);
            // One entry per corner, with zeros where none was given, keeps uvs in step with
            // points; with no uvs in the text nothing is added.
            if (hasUVs)
                out.uvs.push_back(c.uv != 0 ? out.file_uvs[static_cast<std::size_t>(c.uv - 1)] : glm::vec2(0.0f));
            if (hasNormals)
                out.normals.push_back(c.normal != 0 ? out.file_normals[static_cast<std::size_t>(c.normal - 1)]
                                                    : glm::vec3(0.0f));
        }
    }
    // Counts triangles, not faces: a quad whose fourth corner alone is bad keeps its first
    // triangle and adds 1.
    return skipped;
}

} // namespace Engine::epriv
