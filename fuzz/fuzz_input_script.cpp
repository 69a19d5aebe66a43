// Feeds arbitrary bytes to the input script parser: it must either parse or throw UsageError.
#include "engine/InputScript.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const auto script = Engine::epriv::InputScript::parse(
            std::string_view(reinterpret_cast<const char*>(data), size), "fuzz");
        for (std::uint64_t frame = 1; frame < 8; ++frame)
            for (const auto& step : script.stepsAt(frame)) (void)Engine::epriv::InputScript::toEvent(step, 1.0f, 2.0f);
    } catch (const Engine::epriv::UsageError&) {
    }
    return 0;
}
