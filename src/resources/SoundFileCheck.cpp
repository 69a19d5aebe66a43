/*
 * Recognises a WAV, Ogg Vorbis or FLAC file by its first four bytes and walks its container by
 * offsets, stopping at the first thing that does not fit. checkSoundFile picks one of three
 * walkers, and each returns either facts with an empty fault or the result of failed, which
 * carries the format and the fault text alone. The walkers share no state except a checksum table
 * built once. The byte readers do not check bounds, so each walker compares the remaining size
 * with what it needs before it reads.
 */
#include "resources/SoundFileCheck.h"

#include <array>
#include <cstring>

namespace Engine::epriv {

namespace {

// Reads two bytes, low byte first: 44 AC gives 0xAC44, or 44100. The cast through unsigned char
// matters where char is signed, since 0xAC would otherwise widen to a negative number and set the
// upper bits. The caller guarantees that at + 1 lies inside the view.
std::uint32_t le16(std::string_view b, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8;
}
std::uint32_t le32(std::string_view b, std::size_t at) { return le16(b, at) | le16(b, at + 2) << 16; }
// High byte first, unlike the two readers above, because FLAC stores its block lengths that way:
// 00 00 22 gives 34.
std::uint32_t be24(std::string_view b, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2]));
}
unsigned char byteAt(std::string_view b, std::size_t at) { return static_cast<unsigned char>(b[at]); }

// Starts from fresh facts, so channels, rate and frames that a walker had already read are dropped
// and stay 0 in a failed result.
SoundFileFacts failed(SoundFileFormat format, std::string fault) {
    SoundFileFacts facts;
    facts.format = format;
    facts.fault = std::move(fault);
    return facts;
}

// WAV -------------------------------------------------------------------------------------------

SoundFileFacts checkWav(std::string_view b) {
    constexpr SoundFileFormat F = SoundFileFormat::Wav;
    // The size test comes first because substr throws when its start lies past the end. The RIFF
    // size in bytes 4 to 7 is not compared with the real file size; the chunk walk finds a cut
    // file by itself.
    if (b.size() < 12 || b.substr(8, 4) != "WAVE") return failed(F, "not a WAVE file (no WAVE form after RIFF)");
    SoundFileFacts facts;
    facts.format = F;
    bool haveFormat = false;
    unsigned blockAlign = 0;
    for (std::size_t at = 12;;) {
        if (at + 8 > b.size()) {
            return failed(F, haveFormat ? "truncated: the file ends before its data chunk"
                                        : "truncated: the file ends before its fmt chunk");
        }
        const std::string_view id = b.substr(at, 4);
        // Held in 64 bits, like `left`, so that comparing the two cannot wrap even for a declared
        // size near 4 GiB.
        const std::uint64_t size = le32(b, at + 4);
        const std::size_t body = at + 8;
        const std::uint64_t left = b.size() - body;
        if (id == "fmt ") {
            // The 16 bytes cover the fields read below, the last of which ends at body + 15. The
            // extensible form reads up to body + 25 and therefore asks for its 40 bytes first.
            if (size < 16 || size > left) return failed(F, "truncated or damaged fmt chunk");
            const std::uint32_t tag = le16(b, body);
            facts.channels = le16(b, body + 2);
            facts.sampleRate = le32(b, body + 4);
            blockAlign = le16(b, body + 12);
            const std::uint32_t bits = le16(b, body + 14);
            bool pcm = tag == 1;
            if (tag == 0xFFFE) {
                // WAVE_FORMAT_EXTENSIBLE: the sub-format's first two bytes give the real tag.
                if (size < 40) return failed(F, "damaged fmt chunk (too short for WAVE_FORMAT_EXTENSIBLE)");
                pcm = le16(b, body + 24) == 1;
            }
            if (!pcm) return failed(F, "not integer PCM (format tag " + std::to_string(tag) + "), which is not read");
            if (facts.channels == 0 || facts.sampleRate == 0) return failed(F, "damaged fmt chunk (no channels or no rate)");
            if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
                return failed(F, std::to_string(bits) + " bits per sample, which is not read");
            // One frame holds one sample per channel: 2 channels of 16 bits make 2 * 16 / 8 = 4
            // bytes. As channels and bits are already known not to be 0, a block size that passes
            // is at least 1, which the division in the data branch relies on.
            if (blockAlign != facts.channels * bits / 8) return failed(F, "damaged fmt chunk (block size)");
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat) return failed(F, "damaged: the data chunk comes before the fmt chunk");
            if (size > left)
                return failed(F, "truncated: the data chunk holds " + std::to_string(left) + " of its " +
                                     std::to_string(size) + " bytes");
            if (size < blockAlign) return failed(F, "holds no samples");
            // Rounds down, so 10 bytes with a block size of 4 count as 2 frames. The walk ends
            // here, and chunks after the data are not looked at.
            facts.frames = size / blockAlign;
            return facts;
        }
        if (size > left) return failed(F, "truncated: a chunk runs past the end of the file");
        // Chunks start at even offsets, so an odd size is followed by one pad byte: a 5-byte chunk
        // advances 6 past its body. If that pad is absent at the end of the file, `at` lands one
        // past the end and the test at the top of the loop catches it.
        at = body + static_cast<std::size_t>(size) + (size & 1u);
    }
}

// Ogg Vorbis ------------------------------------------------------------------------------------

// The Ogg page checksum: CRC-32 with the polynomial 0x04c11db7, not reflected, initial value 0.
const std::array<std::uint32_t, 256>& oggCrcTable() {
    // Entry i is the checksum effect of the single byte i, worked out bit by bit from the top. The
    // static local is built on the first call, and C++ makes that initialisation thread-safe.
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t r = i << 24;
            for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04c11db7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    return table;
}

std::uint32_t oggCrc(std::string_view page) {
    const auto& table = oggCrcTable();
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < page.size(); ++i) {
        // The checksum field itself (bytes 22 to 25) counts as zero.
        const unsigned char byte = (i >= 22 && i < 26) ? 0 : byteAt(page, i);
        // The top byte of the running value, mixed with the next input byte, selects the table
        // entry, which replaces eight single-bit steps.
        crc = (crc << 8) ^ table[((crc >> 24) ^ byte) & 0xFFu];
    }
    return crc;
}

SoundFileFacts checkOgg(std::string_view b) {
    constexpr SoundFileFormat F = SoundFileFormat::OggVorbis;
    SoundFileFacts facts;
    facts.format = F;
    std::size_t pages = 0;
    bool ended = false;
    for (std::size_t at = 0; at < b.size(); ++pages) {
        if (b.size() - at < 27) return failed(F, "truncated: the last page's header is cut off");
        if (b.substr(at, 4) != "OggS") return failed(F, "damaged: no page starts at byte " + std::to_string(at));
        // Tested before `ended` is overwritten below, so one page after the end mark is enough to
        // fail. Streams chained one after another are therefore refused.
        if (ended) return failed(F, "damaged: a page follows the end of the stream");
        if (byteAt(b, at + 4) != 0) return failed(F, "damaged page header (version)");
        ended = (byteAt(b, at + 5) & 0x04u) != 0;
        const std::size_t segments = byteAt(b, at + 26);
        if (b.size() - at < 27 + segments) return failed(F, "truncated: a page's segment table is cut off");
        std::size_t body = 0;
        // The segment table holds one length byte per segment, and their sum is the body size:
        // entries 255, 255 and 10 give 520 bytes.
        for (std::size_t s = 0; s < segments; ++s) body += byteAt(b, at + 27 + s);
        const std::size_t length = 27 + segments + body;
        if (b.size() - at < length) return failed(F, "truncated: the last page is cut off");
        const std::string_view page = b.substr(at, length);
        if (oggCrc(page) != le32(page, 22)) return failed(F, "damaged: page " + std::to_string(pages) + " fails its checksum");
        if (pages == 0) {
            const std::string_view packet = page.substr(27 + segments);
            // The identification fills the start of the first page's body. One type byte, six
            // letters and a four-byte version put the channel count at offset 11 and the rate at
            // offset 12.
            if (packet.size() < 30 || byteAt(packet, 0) != 1 || packet.substr(1, 6) != "vorbis")
                return failed(F, "not Ogg Vorbis (the first packet is no Vorbis identification)");
            facts.channels = byteAt(packet, 11);
            facts.sampleRate = le32(packet, 12);
            if (facts.channels == 0 || facts.sampleRate == 0) return failed(F, "damaged Vorbis identification (no channels or no rate)");
        }
        at += length;
    }
    if (pages < 3) return failed(F, "truncated: fewer pages than the Vorbis headers need");
    if (!ended) return failed(F, "truncated: the stream's last page is missing");
    return facts;
}

// FLAC ------------------------------------------------------------------------------------------

SoundFileFacts checkFlac(std::string_view b) {
    constexpr SoundFileFormat F = SoundFileFormat::Flac;
    SoundFileFacts facts;
    facts.format = F;
    bool first = true;
    // Starts after the four-byte "fLaC" mark that checkSoundFile has matched. `at` never passes
    // the end, because each block is measured before it is skipped, so b.size() - at cannot wrap.
    for (std::size_t at = 4;;) {
        if (b.size() - at < 4) return failed(F, "truncated: the file ends inside its metadata");
        const unsigned char header = byteAt(b, at);
        const bool last = (header & 0x80u) != 0;
        const unsigned type = header & 0x7Fu;
        const std::size_t length = be24(b, at + 1);
        if (b.size() - at - 4 < length) return failed(F, "truncated: a metadata block runs past the end of the file");
        if (first) {
            if (type != 0 || length != 34) return failed(F, "damaged: STREAMINFO is not the first metadata block");
            const std::size_t s = at + 4;
            // The rate is 20 bits wide, spread over two and a half bytes: 0A C4 42 gives 0xA000 |
            // 0xC40 | 0x4 = 44100. The next three bits hold the channel count minus one, so the
            // same 0x42 gives 1 + 1 = 2 channels.
            facts.sampleRate = (static_cast<unsigned>(byteAt(b, s + 10)) << 12) | (static_cast<unsigned>(byteAt(b, s + 11)) << 4) |
                               (static_cast<unsigned>(byteAt(b, s + 12)) >> 4);
            facts.channels = ((byteAt(b, s + 12) >> 1) & 0x7u) + 1;
            // A 36-bit total: the low four bits of byte 13, then four whole bytes. The widening
            // casts come before the shifts, as a shift by 32 needs a 64-bit operand.
            facts.frames = (static_cast<std::uint64_t>(byteAt(b, s + 13) & 0x0Fu) << 32) |
                           (static_cast<std::uint64_t>(byteAt(b, s + 14)) << 24) | (static_cast<std::uint64_t>(byteAt(b, s + 15)) << 16) |
                           (static_cast<std::uint64_t>(byteAt(b, s + 16)) << 8) | static_cast<std::uint64_t>(byteAt(b, s + 17));
            if (facts.sampleRate == 0) return failed(F, "damaged STREAMINFO (no rate)");
            first = false;
        } else if (type == 127) {
            return failed(F, "damaged: a metadata block of the invalid type 127");
        }
        at += 4 + length;
        if (last) {
            if (b.size() - at < 2) return failed(F, "truncated: no audio frame after the metadata");
            // The mask leaves the lowest bit free, so both FF F8 and FF F9 pass; that bit tells
            // fixed from variable block sizes.
            if (byteAt(b, at) != 0xFF || (byteAt(b, at + 1) & 0xFEu) != 0xF8)
                return failed(F, "damaged: no frame sync code after the metadata");
            return facts;
        }
    }
}

} // namespace

SoundFileFacts checkSoundFile(std::string_view bytes) {
    if (bytes.empty()) return failed(SoundFileFormat::Unknown, "the file is empty");
    // The walkers count on this match: checkFlac starts at offset 4 without testing that the file
    // reaches it.
    if (bytes.size() >= 4 && bytes.substr(0, 4) == "RIFF") return checkWav(bytes);
    if (bytes.size() >= 4 && bytes.substr(0, 4) == "OggS") return checkOgg(bytes);
    if (bytes.size() >= 4 && bytes.substr(0, 4) == "fLaC") return checkFlac(bytes);
    return failed(SoundFileFormat::Unknown, "not a WAV, Ogg Vorbis or FLAC file");
}

} // namespace Engine::epriv
