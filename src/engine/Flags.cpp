/*
 * Turns the argument array into a lookup table keyed by lower-cased text, so "--Watch" is found as
 * "--watch".
 */
#include "engine/Flags.h"

#include <cctype>

namespace Engine::epriv {

FlagSet buildFlagSet(int argc, const char* const* argv) {
    FlagSet flags;
    for (int i = 0; i < argc; ++i) {
        std::string key(argv[i]);
        // std::tolower needs a value in unsigned char range; plain char may be negative.
        for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        flags[key] = true;
    }
    return flags;
}

} // namespace Engine::epriv
