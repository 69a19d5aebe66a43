// Sound resources on real audio (OpenAL Soft's wave writer): files of the three formats decoded
// on the worker pool and heard, music streamed, damaged files named in one line and silent,
// reloading in place, and the one line of a stereo file asked to be placed.

#include "SoundFiles.h"

#include "../core/SoundTestSupport.h"

#include "core/SoundManager.h"
#include "core/ThreadManager.h"
#include "resources/ResourceManager.h"
#include "resources/Sound.h"
#include "support/CaptureStdout.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

using namespace Engine;
using namespace Engine::epriv;

namespace {

// Counts newline characters, so text after the last newline adds nothing: two lines parted by a
// single newline count as 1.
std::size_t lineCount(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

// The managers a game has, in the engine's order: sound before the table, workers last.
struct Engineish {
    // Members are built in the order they are declared below, whatever this list says, and
    // destroyed in reverse. The workers therefore go first, while the table and the sound manager
    // that their jobs may use still exist. Reordering the declarations changes both orders.
    explicit Engineish(const SoundOptions& options = {}) : sound(options), workers(2) {}
    SoundManager sound;
    ResourceManager resources;
    ThreadManager workers;
};

} // namespace

TEST(Sound, FilesOfEachFormatAreDecodedOnTheWorkersAndHeard) {
    test::TempDirectory dir{"sound-res-"};
    const std::array<std::pair<const char*, double>, 3> files = {{{"a.wav", 440.0}, {"b.ogg", 550.0}, {"c.flac", 660.0}}};
    for (const auto& [name, frequency] : files) ASSERT_TRUE(test::writeTone((dir / name).string(), frequency, 1.0, 1, 0.2));
    test::WaveOutput::install();
    {
        // The inner scope matters: the managers are destroyed at its end, before the wave is read
        // back and measured.
        Engineish e;
        ASSERT_TRUE(e.sound.enabled());
        std::vector<Handle> handles;
        for (const auto& file : files) handles.push_back(e.resources.addSound((dir / file.first).string(), SoundLoading::Decoded));
        // Decoding runs on the two workers, so without this wait the checks on ready(), channels
        // and rate would race with it.
        e.workers.waitForAll();
        for (const Handle h : handles) {
            Sound* sound = e.resources.get<Sound>(h);
            ASSERT_NE(sound, nullptr);
            EXPECT_TRUE(sound->ready()) << sound->name() << ": " << sound->fault();
            EXPECT_EQ(sound->channelCount(), 1u);
            EXPECT_EQ(sound->sampleRate(), 44100u);
            EXPECT_EQ(h.type(), static_cast<std::uint32_t>(ResourceType::Sound));
            VoiceSettings s;
            s.loop = true;
            EXPECT_TRUE(sound->play(s));
        }
        test::runFor(e.sound, 0.4);
    }
    const test::WaveSound mix = test::WaveOutput::read();
    ASSERT_EQ(mix.fault, "");
    const std::vector<test::Span> spans = test::heardSpans(mix);
    // The three voices start together and overlap, so they form one span; a break in the sound
    // would split it.
    ASSERT_EQ(spans.size(), 1u);
    const test::Span s = test::middleOf(spans[0]);
    // Each tone of amplitude 0.2, about 0.14 in a channel (the centre's pan); 0.05 at least.
    for (const auto& [name, frequency] : files)
        EXPECT_GT(test::toneAmplitude(mix.left, s.begin, s.end, frequency, mix.rate), 0.05) << name;
}

TEST(Sound, StreamedMusicIsReadAsItPlays) {
    test::TempDirectory dir{"sound-stream-"};
    const std::string file = (dir / "music.ogg").string();
    ASSERT_TRUE(test::writeTone(file, 330.0, 3.0, 2, 0.2));
    test::WaveOutput::install();
    {
        Engineish e;
        // The pointer is taken before the wait and used after it: the worker fills this same
        // object, which has to stay where it is meanwhile.
        Sound* music = e.resources.get<Sound>(e.resources.addSound(file, SoundLoading::Streamed));
        ASSERT_NE(music, nullptr);
        e.workers.waitForAll();
        EXPECT_TRUE(music->ready());
        EXPECT_EQ(music->buffer(), nullptr); // nothing decoded whole
        EXPECT_EQ(music->channelCount(), 2u);
        VoiceSettings s;
        s.category = SoundCategory::Music;
        const VoiceId id = music->play(s);
        EXPECT_TRUE(id);
        // Half a second of a 3 second file, so the voice must still be playing at the next check.
        test::runFor(e.sound, 0.5);
        EXPECT_TRUE(e.sound.isPlaying(id));
    }
    const test::WaveSound mix = test::WaveOutput::read();
    ASSERT_EQ(mix.fault, "");
    const std::vector<test::Span> spans = test::heardSpans(mix);
    ASSERT_EQ(spans.size(), 1u);
    const test::Span s = test::middleOf(spans[0]);
    // Counting zero crossings works because this tone is alone in the mix. The tolerance is one
    // percent: 326.7 to 333.3 Hz passes.
    EXPECT_NEAR(test::zeroCrossingFrequency(mix.right, s.begin, s.end, mix.rate), 330.0, 3.3);
}

namespace {

// A row of the damage table. The function gets the bytes of an undamaged file and returns what is
// written under the row's file name, whose extension also picks the undamaged source.
struct BadFile {
    const char* name;
    const char* file;
    std::function<std::string(const std::string&)> bytes; // from a good WAV; null: no file
    SoundLoading loading;
};

// The cuts scale with the source except in the last row, whose 40 bytes end inside the usual
// 44-byte WAV header, so the streamed path meets the damage when it opens the file. The garbled
// row is the WAV written backwards under an .ogg name.
const BadFile kBadFiles[] = {
    {"missing", "missing.wav", nullptr, SoundLoading::Decoded},
    {"empty", "empty.wav", [](const std::string&) { return std::string(); }, SoundLoading::Decoded},
    {"truncated", "truncated.wav", [](const std::string& b) { return b.substr(0, b.size() / 3); }, SoundLoading::Decoded},
    {"FLAC cut in its frames", "cut.flac", [](const std::string& b) { return b.substr(0, b.size() * 2 / 3); }, SoundLoading::Decoded},
    {"garbled", "garbled.ogg", [](const std::string& b) { return std::string(b.rbegin(), b.rend()); }, SoundLoading::Decoded},
    {"streamed and truncated", "music.wav", [](const std::string& b) { return b.substr(0, 40); }, SoundLoading::Streamed},
};

} // namespace

TEST(Sound, DamagedFilesGiveOneLineAndASilentSound) {
    test::TempDirectory dir{"sound-bad-"};
    const std::string good = (dir / "good.wav").string();
    ASSERT_TRUE(test::writeTone(good, 440.0, 0.5));
    const std::string goodBytes = test::fileBytes(good);
    ASSERT_TRUE(test::writeTone((dir / "good.flac").string(), 440.0, 0.5));
    const std::string goodFlac = test::fileBytes((dir / "good.flac").string());
    test::WaveOutput::install();
    {
        Engineish e;
        for (const BadFile& c : kBadFiles) {
            SCOPED_TRACE(c.name);
            const std::string path = (dir / c.file).string();
            // Names with .flac start from the FLAC bytes, the rest from the WAV. A row with a null
            // function writes nothing, which leaves its path missing.
            if (c.bytes) test::writeBytes(path, c.bytes(std::string(c.file).find(".flac") != std::string::npos ? goodFlac : goodBytes));
            // Started anew for each row and before addSound, so it catches a complaint from the
            // call itself as well as one from a worker, and the count never includes another row's
            // line.
            test::CaptureStdout out;
            Sound* sound = e.resources.get<Sound>(e.resources.addSound(path, c.loading));
            ASSERT_NE(sound, nullptr);
            e.workers.waitForAll();
            // Counted before play() is tried below, so the single line has to come from loading.
            EXPECT_EQ(lineCount(out.text()), 1u) << out.text();
            EXPECT_NE(out.text().find(path), std::string::npos) << out.text();
            EXPECT_FALSE(sound->ready());
            EXPECT_FALSE(sound->play());
        }
        // Gives the mixer time to output something; without it the silence checked at the end
        // would prove little.
        test::runFor(e.sound, 0.2);
        EXPECT_EQ(e.sound.playingCount(), 0u);
    }
    // Nothing was heard.
    const test::WaveSound mix = test::WaveOutput::read();
    // A wave that could not be read would look silent too, so its fault is ruled out before the
    // silence is judged.
    ASSERT_EQ(mix.fault, "");
    EXPECT_TRUE(test::heardSpans(mix, 1e-6).empty());
}

TEST(Sound, ReloadTakesTheNewFileAndKeepsTheOldOneWhenItFails) {
    test::TempDirectory dir{"sound-reload-"};
    const std::string file = (dir / "hum.wav").string();
    ASSERT_TRUE(test::writeTone(file, 440.0, 1.0));
    test::WaveOutput::install();
    std::size_t reloadedGood = 0, reloadedBad = 0;
    {
        Engineish e;
        ASSERT_TRUE(e.resources.watchFiles());
        const Handle handle = e.resources.addSound(file, SoundLoading::Decoded);
        e.workers.waitForAll();
        VoiceSettings s;
        // The runs below add up to 1.2 s and the file lasts 1.0 s, so without looping the voice
        // could end before the last part is measured.
        s.loop = true;
        ASSERT_TRUE(e.resources.get<Sound>(handle)->play(s));
        test::runFor(e.sound, 0.4);
        // Saved over, as --watch sees it: the looping voice goes on with the new tone.
        const std::string newer = (dir / "newer.wav").string();
        ASSERT_TRUE(test::writeTone(newer, 880.0, 1.0));
        // The new file is written beside the old one and then renamed over it, so the watched name
        // never holds a half-written file.
        std::filesystem::rename(newer, file);
        test::CaptureStdout out;
        reloadedGood = e.resources.reloadChangedFiles();
        test::runFor(e.sound, 0.4);
        // A damaged save is refused in one line; the 880 Hz tone stays.
        test::writeBytes(newer, "RIFF");
        std::filesystem::rename(newer, file);
        reloadedBad = e.resources.reloadChangedFiles();
        EXPECT_NE(out.text().find("not reloaded"), std::string::npos) << out.text();
        test::runFor(e.sound, 0.4);
        // Still one voice: neither reload may stop the one started above or add a second.
        EXPECT_EQ(e.sound.playingCount(), 1u);
    }
    // The counts are of sounds really replaced, so the refused save gives 0 although its file did
    // change.
    EXPECT_EQ(reloadedGood, 1u);
    EXPECT_EQ(reloadedBad, 0u);
    const test::WaveSound mix = test::WaveOutput::read();
    ASSERT_EQ(mix.fault, "");
    const std::vector<test::Span> spans = test::heardSpans(mix);
    // One span for the whole run means the switch of tone left no audible gap.
    ASSERT_EQ(spans.size(), 1u);
    // Three runs of 0.4 s make the span about 1.2 s, so each third matches one stage: the first
    // file, the good save, the damaged save.
    const std::size_t third = spans[0].size() / 3;
    const auto frequencyIn = [&](std::size_t part) {
        // Only the middle of a third is measured, which keeps the change from 440 to 880 Hz at its
        // border out of the count.
        const test::Span s = test::middleOf({spans[0].begin + part * third, spans[0].begin + (part + 1) * third});
        return test::zeroCrossingFrequency(mix.left, s.begin, s.end, mix.rate);
    };
    EXPECT_NEAR(frequencyIn(0), 440.0, 4.4);
    EXPECT_NEAR(frequencyIn(1), 880.0, 8.8);
    EXPECT_NEAR(frequencyIn(2), 880.0, 8.8);
}

TEST(Sound, StereoSoundAskedToBePlacedSaysSoOnce) {
    test::TempDirectory dir{"sound-stereo-"};
    const std::string file = (dir / "wide.wav").string();
    ASSERT_TRUE(test::writeTone(file, 440.0, 0.2, 2));
    test::WaveOutput::install();
    Engineish e;
    Sound* sound = e.resources.get<Sound>(e.resources.addSound(file, SoundLoading::Decoded));
    e.workers.waitForAll();
    // Capturing starts once loading is over, so the lines counted are those of the two play()
    // calls.
    test::CaptureStdout out;
    VoiceSettings s;
    s.positional = true;
    EXPECT_TRUE(sound->play(s));
    // The second call must succeed like the first but stay quiet; a warning per call would make
    // the count 2.
    EXPECT_TRUE(sound->play(s));
    EXPECT_EQ(lineCount(out.text()), 1u) << out.text();
    EXPECT_NE(out.text().find("only mono sounds are placed"), std::string::npos);
}

TEST(Sound, WithSoundOffTheFileIsNotRead) {
    Engineish e(SoundOptions{false, 1.0f, 4, 1});
    test::CaptureStdout out;
    // The path does not exist, and a missing file is reported when it is read, as the damaged-file
    // test shows. An attempt to read it would therefore show up in the captured output.
    Sound* sound = e.resources.get<Sound>(e.resources.addSound("/no/such/sound.wav", SoundLoading::Decoded));
    e.workers.waitForAll();
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(out.text(), "");
    EXPECT_FALSE(sound->ready());
    EXPECT_EQ(sound->buffer(), nullptr);
    EXPECT_FALSE(sound->play());
}
