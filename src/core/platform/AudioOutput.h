#pragma once
// AudioOutput: whether OpenAL Soft finds a device to play to, asked before any SFML audio object
// exists (the first one opens the device, and without one SFML and the ALSA library print several
// lines of their own). The probe opens the default device and closes it again; what the system's
// audio libraries write to the standard error stream meanwhile is dropped.
// Main thread, before any worker thread writes to standard error.

namespace Engine::epriv::platform {

class AudioOutput {
public:
    /// True when the default output device opens.
    [[nodiscard]] static bool available();
};

} // namespace Engine::epriv::platform
