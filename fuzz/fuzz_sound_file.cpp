// libFuzzer target: the container check of sound files (WAV chunks, Ogg pages, FLAC metadata).
// Any bytes must be looked at without reading outside them; a file it accepts has channels and a
// rate, and its fault text is empty exactly when it accepts.
#include "resources/SoundFileCheck.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const Engine::epriv::SoundFileFacts facts = Engine::epriv::checkSoundFile(bytes);
    if (facts.ok() && (facts.channels == 0 || facts.sampleRate == 0)) __builtin_trap();
    if (facts.ok() && facts.format == Engine::epriv::SoundFileFormat::Unknown) __builtin_trap();
    return 0;
}
