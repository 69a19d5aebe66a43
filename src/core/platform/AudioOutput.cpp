/*
 * Answers whether a default playback device opens by opening it and closing it at once, with the
 * process's standard error descriptor redirected on Unix systems for that time.
 */
#include "core/platform/AudioOutput.h"

#include <AL/alc.h>

#include <cstdio>
#include <memory>

#if defined(__unix__)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace Engine::epriv::platform {

namespace {

// Sends standard error to the null device while it lives, and puts it back after.
class StderrSilenced {
public:
    StderrSilenced() {
#if defined(__unix__)
        std::fflush(stderr);
        m_Saved = ::dup(STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        // Without a saved copy there would be no way back, so standard error is then left as it
        // is.
        if (m_Saved >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
        if (null >= 0) ::close(null);
#endif
    }
    ~StderrSilenced() {
#if defined(__unix__)
        std::fflush(stderr);
        if (m_Saved >= 0) {
            ::dup2(m_Saved, STDERR_FILENO);
            ::close(m_Saved);
        }
#endif
    }
    StderrSilenced(const StderrSilenced&) = delete; // owns a descriptor
    StderrSilenced& operator=(const StderrSilenced&) = delete;

private:
    int m_Saved = -1;
};

struct DeviceCloser {
    void operator()(ALCdevice* device) const { alcCloseDevice(device); }
};

} // namespace

bool AudioOutput::available() {
    // Declared before the device and so destroyed after it: messages printed while the device
    // closes are dropped too.
    const StderrSilenced quiet;
    const std::unique_ptr<ALCdevice, DeviceCloser> device(alcOpenDevice(nullptr));
    return device != nullptr;
}

} // namespace Engine::epriv::platform
