#pragma once
// Reading a .objcc file from disk: the file is mapped read-only and decoded in one pass by the
// bounds-checked reader (ObjccFormat.h). No GL, no engine state; safe for any file contents.

#include "resources/ObjccFormat.h"

#include <string>

namespace Engine::epriv {

/**
 * @brief Maps `file` and decodes it into `out`.
 * @return false with a one-line reason in `error` (and `out` empty) when the file cannot be
 * sized or mapped, is shorter than the header, or is rejected by readObjcc (shorter than its
 * header announces, indices past the vertices, ...). Nothing outside the mapping is read.
 */
bool mapObjccFile(const std::string& file, ObjccMeshData& out, std::string& error);

} // namespace Engine::epriv
