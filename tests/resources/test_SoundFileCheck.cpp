// The container check that runs before SFML decodes a sound file: real files written by SFML's
// encoders pass with their channel count and rate; damaged copies of them are named.

#include "SoundFiles.h"

#include "resources/SoundFileCheck.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Engine;
using namespace Engine::epriv;

namespace {

// The file member is only the end of a name: the fixture puts the channel count in front, so the
// mono and stereo rows can share it.
struct GoodCase {
    const char* name;
    const char* file;
    unsigned channels;
    SoundFileFormat format;
};

const GoodCase kGoodCases[] = {
    {"mono WAV", "tone.wav", 1, SoundFileFormat::Wav},
    {"stereo WAV", "tone.wav", 2, SoundFileFormat::Wav},
    {"mono Ogg Vorbis", "tone.ogg", 1, SoundFileFormat::OggVorbis},
    {"stereo Ogg Vorbis", "tone.ogg", 2, SoundFileFormat::OggVorbis},
    {"mono FLAC", "tone.flac", 1, SoundFileFormat::Flac},
    {"stereo FLAC", "tone.flac", 2, SoundFileFormat::Flac},
};

// The damage function takes its string by value and returns the changed copy; the fault text need
// only contain the given words.
struct BadCase {
    const char* name;
    const char* file; // the good file it starts from
    std::function<std::string(std::string)> damage;
    const char* faultContains;
};

// A position past the end returns the bytes unchanged, so a row using it must pick an offset that
// the file really has.
std::string withByte(std::string b, std::size_t at, char value) {
    if (at < b.size()) b.replace(at, 1, 1, value);
    return b;
}

// Keeping more than there is gives back the whole string.
std::string cut(std::string b, std::size_t keep) { return b.substr(0, std::min(keep, b.size())); }

// Offsets follow the plain layouts. In the WAV, byte 8 starts the form type, 20 is the sample
// format, 32 the block size and 34 the bits per sample. In the FLAC, a 4-byte marker, a 4-byte
// block header and 34 bytes of STREAMINFO make 42, and byte 7 is the low byte of that length, so
// 33 is one short. The changed Ogg byte is XORed with a nonzero value, so it is sure to differ.
const BadCase kBadCases[] = {
    {"empty file", "tone.wav", [](std::string) { return std::string(); }, "empty"},
    {"text", "tone.wav", [](std::string) { return std::string("these are not the samples you are looking for"); }, "not a WAV"},
    {"WAV cut inside its header", "tone.wav", [](std::string b) { return cut(b, 30); }, "truncated"},
    {"WAV cut inside its samples", "tone.wav", [](std::string b) { return cut(b, b.size() / 2); }, "truncated"},
    {"WAV without WAVE form", "tone.wav", [](std::string b) { return b.replace(8, 4, "AVI "); }, "not a WAVE"},
    {"WAV of floating-point samples", "tone.wav", [](std::string b) { return withByte(b, 20, 3); }, "not integer PCM"},
    {"WAV with a wrong block size", "tone.wav", [](std::string b) { return withByte(b, 32, 7); }, "block size"},
    {"WAV with 12-bit samples", "tone.wav", [](std::string b) { return withByte(b, 34, 12); }, "bits per sample"},
    {"Ogg cut inside a page", "tone.ogg", [](std::string b) { return cut(b, b.size() - 100); }, "truncated"},
    {"Ogg with one byte changed", "tone.ogg", [](std::string b) { return withByte(b, b.size() / 2, static_cast<char>(b[b.size() / 2] ^ 0x5A)); }, "checksum"},
    {"Ogg cut after its first page", "tone.ogg", [](std::string b) { return cut(b, 58); }, ""},
    {"Ogg with garbage after its pages", "tone.ogg", [](std::string b) { return b + "garbage!garbage!garbage!garbage!"; }, "no page starts"},
    {"FLAC cut inside STREAMINFO", "tone.flac", [](std::string b) { return cut(b, 20); }, "truncated"},
    {"FLAC cut after its metadata", "tone.flac", [](std::string b) { return cut(b, 42); }, ""},
    {"FLAC with STREAMINFO of the wrong size", "tone.flac", [](std::string b) { return withByte(b, 7, 33); }, "STREAMINFO"},
};

class SoundFileCheckTest : public ::testing::Test {
protected:
    // The good files of `channels` channels, written once per case.
    std::string good(const char* file, unsigned channels) {
        // For 2 channels and tone.ogg the name is 2tone.ogg. The extension stays last, as nothing
        // else passed to the writer tells it the format.
        const std::string path = (dir / (std::to_string(channels) + file)).string();
        // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value and
        // cannot be used in a function that returns a string.
        EXPECT_TRUE(test::writeTone(path, 440.0, 0.5, channels));
        return test::fileBytes(path);
    }
    test::TempDirectory dir{"sound-check-"};
};

} // namespace

TEST_F(SoundFileCheckTest, FilesOfTheThreeFormatsPassWithTheirFacts) {
    for (const GoodCase& c : kGoodCases) {
        SCOPED_TRACE(c.name);
        // The check gets bytes and no file name, so the format it reports has to come from the
        // content.
        const SoundFileFacts facts = checkSoundFile(good(c.file, c.channels));
        EXPECT_EQ(facts.fault, "");
        EXPECT_EQ(facts.format, c.format);
        EXPECT_EQ(facts.channels, c.channels);
        EXPECT_EQ(facts.sampleRate, 44100u);
    }
}

TEST_F(SoundFileCheckTest, DamagedFilesAreNamedWithTheirFault) {
    for (const BadCase& c : kBadCases) {
        SCOPED_TRACE(c.name);
        // Damage is always done to the mono file, written afresh for each row, so no row sees
        // another's changes.
        const SoundFileFacts facts = checkSoundFile(c.damage(good(c.file, 1)));
        EXPECT_FALSE(facts.ok());
        // Being refused is not enough: a row turned down for a different reason than its own fails
        // here.
        EXPECT_NE(facts.fault.find(c.faultContains), std::string::npos) << facts.fault;
    }
}

TEST(SoundFileCheck, EveryPrefixOfAGoodFileIsRefused) {
    // WAV and Ogg cut anywhere are refused (and never read past their end: the sanitizer builds
    // watch this one). FLAC is refused when cut before its first frame; its frames are counted by
    // the decoder (test_Sound).
    test::TempDirectory dir{"sound-prefix-"};
    for (const char* name : {"p.wav", "p.ogg", "p.flac"}) {
        SCOPED_TRACE(name);
        const std::string path = (dir / name).string();
        // A short tone keeps this affordable: every prefix is copied and checked, so the work
        // grows with the square of the file size.
        ASSERT_TRUE(test::writeTone(path, 300.0, 0.1));
        const std::string bytes = test::fileBytes(path);
        // The whole file has to pass first, or refusing its prefixes would show nothing.
        ASSERT_TRUE(checkSoundFile(bytes).ok());
        const bool flac = bytes.substr(0, 4) == "fLaC";
        // Starting at the full size stands for "no shorter prefix was accepted"; the loop stops
        // before that length and lowers the value only on a success.
        std::size_t firstAccepted = bytes.size();
        for (std::size_t n = 0; n < bytes.size(); ++n) {
            // The prefix is a string of its own, so a read past its end cannot quietly land in the
            // rest of the good file.
            if (checkSoundFile(bytes.substr(0, n)).ok()) {
                firstAccepted = n;
                break;
            }
        }
        if (flac) {
            EXPECT_GT(firstAccepted, 42u); // past STREAMINFO and the first frame's sync code
        } else {
            EXPECT_EQ(firstAccepted, bytes.size());
        }
    }
}
