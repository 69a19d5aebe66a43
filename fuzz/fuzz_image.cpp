// libFuzzer target: image files decoded through stb_image. Any bytes must be decoded or refused
// without reading outside them; a decoded image holds exactly its RGBA bytes, within the size
// bounds the decoder checks before taking pixel memory.
#include "resources/ImageFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Engine::epriv::image;
    const Decoded decoded = decode(data, size);
    if (!decoded.ok) {
        if (!decoded.rgba.empty() || decoded.error.empty()) __builtin_trap();
        return 0;
    }
    if (decoded.width == 0 || decoded.height == 0 || decoded.width > MAX_SIDE || decoded.height > MAX_SIDE)
        __builtin_trap();
    const std::uint64_t pixels = std::uint64_t{decoded.width} * decoded.height;
    if (pixels > MAX_PIXELS_PER_BYTE * size || decoded.rgba.size() != pixels * 4) __builtin_trap();
    return 0;
}
