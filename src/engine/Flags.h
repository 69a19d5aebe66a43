#pragma once
// The command-line flag set: every argument, lower-cased, mapped to true.

#include <string>
#include <unordered_map>

namespace Engine::epriv {

using FlagSet = std::unordered_map<std::string, bool>;

/// Builds the flag set from all arguments, argument 0 included; duplicates collapse.
FlagSet buildFlagSet(int argc, const char* const* argv);

} // namespace Engine::epriv
