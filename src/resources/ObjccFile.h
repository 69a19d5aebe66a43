#pragma once
// Reading a .objcc file from disk: the file is read whole (a regular file of bounded size only)
// and decoded in one pass by the bounds-checked reader (ObjccFormat.h). No GL, no engine state;
// safe for any file contents.

#include "resources/ObjccFormat.h"

#include <cstdint>
#include <string>

namespace Engine::epriv {

/// Largest .objcc file read: 256 MiB, far above the 65536 vertices the format addresses and
/// tens of millions of triangles over them.
inline constexpr std::uint64_t OBJCC_MAX_FILE_BYTES = std::uint64_t{1} << 28;

/**
 * @brief Reads `file` and decodes it into `out`.
 * @return false with a one-line reason in `error` (and `out` empty) when the file is missing, is
 * not a regular file (a FIFO, a device), is larger than OBJCC_MAX_FILE_BYTES (known before
 * anything is read), is shorter than the header, or is rejected by readObjcc (shorter than its
 * header announces, indices past the vertices, ...).
 */
bool mapObjccFile(const std::string& file, ObjccMeshData& out, std::string& error);

} // namespace Engine::epriv
