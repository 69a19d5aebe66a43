#include "resources/Sound.h"

#include "core/EngineGlobals.h"
#include "core/SoundManager.h"
#include "core/ThreadManager.h"
#include "resources/SoundFileCheck.h"

#include <SFML/Audio/InputSoundFile.hpp>
#include <SFML/Audio/SoundBuffer.hpp>
#include <SFML/Audio/SoundFileFactory.hpp>
#include <SFML/Audio/SoundFileWriter.hpp>

#include <fstream>
#include <iostream>
#include <iterator>

namespace Engine {

namespace {

bool soundOn() { return epriv::Core::soundManager != nullptr && epriv::Core::soundManager->enabled(); }

/// SFML registers its sound file readers on the first use of its file factory, and that
/// registration is not thread-safe: two workers opening their first sound files at once can
/// corrupt its list (a crash at start-up, or a double free at exit). The first use is made here,
/// on the main thread, before any decode is queued; asking for a writer by name opens no file.
void registerSoundFileReadersOnce() {
    static const bool registered = [] {
        delete sf::SoundFileFactory::createWriterFromFilename("readers.wav");
        return true;
    }();
    static_cast<void>(registered);
}

} // namespace

Sound::Sound(const std::string& file, SoundLoading loading) : EngineResource(file), m_Loading(loading) {
    // Without a device no SFML audio object may exist: the first one would open it.
    if (!soundOn()) return;
    registerSoundFileReadersOnce();
    if (m_Loading == SoundLoading::Decoded) m_Buffer = std::make_unique<sf::SoundBuffer>();
    const bool checkOnly = m_Loading == SoundLoading::Streamed;
    if (epriv::ThreadManager* workers = epriv::Core::threadManager) {
        // The table owns the sound until after the pool has stopped, which drops callbacks
        // not yet run, so `this` outlives the callback.
        auto decoded = std::make_shared<Decoded>();
        workers->addJobWithPostCallback([decoded, file, checkOnly] { *decoded = decodeFile(file, checkOnly); },
                                        [this, decoded] { take(std::move(*decoded), false, nullptr); });
    } else {
        take(decodeFile(file, checkOnly), false, nullptr);
    }
}

Sound::~Sound() {
    if (isLoaded()) unload();
}

void Sound::unload() {
    if (!isLoaded()) return;
    std::cout << "(Sound) ";
    EngineResource::unload();
}

Sound::Decoded Sound::decodeFile(const std::string& file, bool checkOnly) {
    Decoded result;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        result.fault = "cannot be opened (missing or unreadable)";
        return result;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        result.fault = "cannot be read";
        return result;
    }
    const epriv::SoundFileFacts facts = epriv::checkSoundFile(bytes);
    if (!facts.ok()) {
        result.fault = facts.fault;
        return result;
    }
    result.channels = facts.channels;
    result.sampleRate = facts.sampleRate;
    if (checkOnly) return result;
    sf::InputSoundFile input;
    if (!input.openFromMemory(bytes.data(), bytes.size())) {
        result.fault = "cannot be decoded";
        return result;
    }
    result.channels = input.getChannelCount();
    result.sampleRate = input.getSampleRate();
    result.samples.resize(static_cast<std::size_t>(input.getSampleCount()));
    const sf::Uint64 read = input.read(result.samples.data(), result.samples.size());
    result.samples.resize(static_cast<std::size_t>(read));
    if (result.samples.size() < result.channels) {
        result.fault = "holds no samples";
    } else if (facts.frames != 0 && result.samples.size() / result.channels < facts.frames) {
        // FLAC's frames are not walked by the check: a cut shows as samples missing here.
        result.fault = "truncated: " + std::to_string(result.samples.size() / result.channels) + " of its " +
                       std::to_string(facts.frames) + " frames could be read";
    }
    return result;
}

bool Sound::take(Decoded decoded, bool reloading, std::string* reason) {
    const auto refuse = [&](const std::string& why) {
        if (reason) *reason = why;
        if (!reloading) {
            m_Fault = why;
            std::cout << "(Sound) " << name() << ": " << why << "; it plays silently." << std::endl;
        }
        return false;
    };
    if (!decoded.fault.empty()) return refuse(decoded.fault);
    if (m_Buffer) {
        const std::size_t frames = decoded.samples.size() / decoded.channels;
        // Loading again keeps the buffer's address: voices playing it go on with the new samples.
        if (!m_Buffer->loadFromSamples(decoded.samples.data(), frames * decoded.channels, decoded.channels,
                                       decoded.sampleRate))
            return refuse("cannot be handed to OpenAL");
    }
    m_Channels = decoded.channels;
    m_SampleRate = decoded.sampleRate;
    m_Fault.clear();
    m_Ready = true;
    if (!isLoaded()) {
        std::cout << "(Sound) ";
        EngineResource::load();
    }
    return true;
}

bool Sound::reloadFile(std::string& reason) {
    if (!soundOn()) {
        reason = "sound is off";
        return false;
    }
    return take(decodeFile(name(), m_Loading == SoundLoading::Streamed), true, &reason);
}

epriv::VoiceId Sound::play(epriv::VoiceSettings settings) {
    epriv::SoundManager* manager = epriv::Core::soundManager;
    if (!m_Ready || manager == nullptr || !manager->enabled()) return {};
    if (settings.positional && m_Channels != 1) {
        if (!m_StereoReported)
            std::cout << "(Sound) " << name() << " has " << m_Channels
                      << " channels; only mono sounds are placed, so it plays unplaced." << std::endl;
        m_StereoReported = true;
        settings.positional = false;
    }
    settings.name = &name();
    if (m_Loading == SoundLoading::Streamed) return manager->playStream(name(), settings);
    return manager->play(*m_Buffer, settings);
}

} // namespace Engine
