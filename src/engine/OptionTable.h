#pragma once
// OptionTable: every "--option" a program on the engine accepts: the engine's own run options and
// those the program declares (GameHooks::options). An argument that starts with "--" and names
// none of them ends start-up with one line naming it and the nearest known option (exit code 2),
// so that a misspelt option never runs silently; --help lists them all.

#include <string>
#include <string_view>
#include <vector>

namespace Engine {

/// One option of a program: "--frames" with the value "N", or a flag without value.
struct OptionSpec {
    std::string name;  ///< with its dashes: "--frames"
    std::string value; ///< what follows "=", e.g. "N"; empty for a flag
    std::string help;  ///< one line
    /// For an option with a value: whether it may also be given bare ("--gl-census").
    bool valueOptional = false;
};

namespace epriv {

/// The engine's own options, in the order --help lists them.
[[nodiscard]] const std::vector<OptionSpec>& engineOptions();

/// Checks every argument that starts with "--" against `known`: a flag must be written bare, an
/// option with a value as NAME=VALUE (bare too when its value is optional). A bare option that
/// needs a value is left to its own parser, which names the missing value.
/// @throws UsageError "unknown option '--frame=60' (did you mean --frames?)" for the first
///         argument that matches nothing.
void checkOptions(int argc, const char* const* argv, const std::vector<OptionSpec>& known);

/// The known option whose name is fewest single-character edits away from `name` (the part of
/// the argument before "="), where a start of a known name counts as one edit; the earlier one
/// on a tie.
[[nodiscard]] const OptionSpec& nearestOption(std::string_view name, const std::vector<OptionSpec>& known);

/// "  --frames=N            stop after N frames\n" for each option, in order.
[[nodiscard]] std::string optionsHelp(const std::vector<OptionSpec>& options);

} // namespace epriv

} // namespace Engine
