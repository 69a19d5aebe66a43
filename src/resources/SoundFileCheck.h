#pragma once
// SoundFileCheck: a look at a sound file's container before SFML decodes it, so that a missing,
// empty, truncated or garbled file is named in one line of the engine's own (SFML would print
// lines of its own, or decode noise). It reads the whole container structure of the three formats
// the engine plays and no sample:
// - WAV: the RIFF chunks, the "fmt " chunk (integer PCM of 8, 16, 24 or 32 bits, plain or
//   WAVE_FORMAT_EXTENSIBLE, which is what SFML reads) and a "data" chunk inside the file;
// - Ogg Vorbis: every page, with its checksum, the first one carrying the Vorbis identification,
//   the last one marked as the end of the stream;
// - FLAC: the metadata blocks, STREAMINFO first, and a frame sync code after them. Its frames
//   are not walked: the decoder compares what it reads with STREAMINFO's total instead.
// Pure, no I/O, no allocation but the fault text; safe on any bytes.

#include <cstdint>
#include <string>
#include <string_view>

namespace Engine::epriv {

enum class SoundFileFormat : std::uint8_t { Unknown, Wav, OggVorbis, Flac };

struct SoundFileFacts {
    SoundFileFormat format = SoundFileFormat::Unknown;
    unsigned channels = 0;
    unsigned sampleRate = 0;
    /// Frames (samples per channel) the file says it holds: a WAV's data size, FLAC's
    /// STREAMINFO total (0 there when unknown); 0 for Ogg, which does not say.
    std::uint64_t frames = 0;
    /// Empty when the file looks playable; otherwise what is wrong, for one line.
    std::string fault;

    [[nodiscard]] bool ok() const { return fault.empty(); }
};

/// Checks the bytes of a whole sound file.
[[nodiscard]] SoundFileFacts checkSoundFile(std::string_view bytes);

} // namespace Engine::epriv
