#include "core/platform/StopSignals.h"

#include <csignal>

namespace Engine::epriv::platform {

namespace {

// Written by the signal handler, so it can only be a lock-free flag of static storage.
volatile std::sig_atomic_t stopSignalled = 0;

extern "C" void onStopSignal(int signalNumber) {
    stopSignalled = 1;
    // The next signal of this kind is not caught: a game stuck in a frame can still be ended.
    std::signal(signalNumber, SIG_DFL);
}

} // namespace

void StopSignals::install() {
    stopSignalled = 0;
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
}

bool StopSignals::received() { return stopSignalled != 0; }

} // namespace Engine::epriv::platform
