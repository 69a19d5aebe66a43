// libFuzzer target: the DDS reader on arbitrary bytes. Besides the sanitizers' checks, every
// kept level must hold exactly its block bytes.
#include "resources/DDS.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto image = Engine::epriv::dds::parse(data, size);
    if (!image.ok) return 0;
    if (image.readBytes > size) std::abort();
    for (const auto& face : image.faces)
        for (const auto& level : face.levels)
            if (level.bytes.size() != level.compressedSize || level.width < 0 || level.height < 0) std::abort();
    return 0;
}
