/*
 * Turns the window events of a run into script lines that InputScript::parse can read again. An
 * event becomes a step through InputScript::fromEvent, then text through InputScript::line.
 * Recording only fills the stream's buffer; flush pushes the lines out and is where a write
 * failure is noticed.
 */
#include "engine/InputRecorder.h"

#include "engine/RunOptions.h"

#include <iomanip>
#include <iostream>
#include <sstream>

namespace Engine::epriv {

InputRecorder::InputRecorder(const std::string& filePath, const Header& header)
    : path(filePath), file(filePath, std::ios::binary | std::ios::trunc) {
    if (!file) throw UsageError(path + ": cannot write the input recording");
    file << headerText(header);
    file.flush();
}

std::string InputRecorder::headerText(const Header& header) {
    std::ostringstream text;
    text << "# Input recorded by " << header.program << "; play it again with the same options:\n";
    text << "#   " << header.program;
    if (header.seed) text << " --seed=" << *header.seed;
    // Seventeen significant digits bring a double back exactly: 0.1 is written as
    // 0.10000000000000001.
    if (header.fixedDt) text << " --fixed-dt=" << std::setprecision(17) << *header.fixedDt;
    text << " --window-size=" << header.width << "x" << header.height << " --input-script=FILE\n";
    text << "# seed: " << (header.seed ? std::to_string(*header.seed) : std::string("none (taken from the clock)")) << "\n";
    text << "# fixed step: ";
    if (header.fixedDt) text << std::setprecision(17) << *header.fixedDt << " s\n";
    else text << "none (measured frame times: a replay will differ)\n";
    text << "# window: " << header.width << "x" << header.height << "\n";
    return text.str();
}

void InputRecorder::record(std::uint64_t frame, const epriv::platform::Event& event, float cursorX, float cursorY) {
    // The cursor passed in must be the one from before this event is applied, since a move is
    // stored as the difference from it.
    if (const auto step = InputScript::fromEvent(event, cursorX, cursorY)) record(frame, *step);
}

void InputRecorder::record(std::uint64_t frame, const InputScript::Step& step) {
    file << InputScript::line(frame, step) << '\n';
    unwritten = true;
}

void InputRecorder::flush() {
    if (!unwritten) return;
    file.flush();
    unwritten = false;
    // Stream errors stay set, so `failed` remains true after the first message and later flushes
    // stay silent.
    if (!file && !failed) std::cout << path << ": the input recording could not be written" << std::endl;
    failed = !file;
}

} // namespace Engine::epriv
