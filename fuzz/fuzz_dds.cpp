// libFuzzer target: the DDS reader on arbitrary bytes, and the block decoder on every level it
// keeps. Besides the sanitizers' checks, every kept level must hold exactly its block bytes and
// decode to four bytes per texel or to nothing.
#include "resources/BlockDecoding.h"
#include "resources/DDS.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto image = Engine::epriv::dds::parse(data, size);
    if (!image.ok) return 0;
    if (image.readBytes > size) std::abort();
    for (const auto& face : image.faces)
        for (const auto& level : face.levels) {
            if (level.bytes.size() != level.compressedSize || level.width < 0 || level.height < 0) std::abort();
            // Levels are capped small so that one input does not decode megabytes.
            if (static_cast<std::uint64_t>(level.width) * static_cast<std::uint64_t>(level.height) > (1u << 16)) continue;
            const auto texels = Engine::epriv::dds::decodeBlocks(image.internalFormat, level.width, level.height,
                                                                 level.bytes.data(), level.bytes.size());
            if (!texels.empty() && texels.size() != static_cast<std::size_t>(level.width) * level.height * 4)
                std::abort();
        }
    return 0;
}
