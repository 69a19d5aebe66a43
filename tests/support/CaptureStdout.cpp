/*
 * Lends std::cout a string buffer; nested captures must end in reverse order.
 */
#include "support/CaptureStdout.h"

#include <iostream>

namespace Engine::test {

CaptureStdout::CaptureStdout() : previous(std::cout.rdbuf(buffer.rdbuf())) {}

CaptureStdout::~CaptureStdout() { std::cout.rdbuf(previous); }

} // namespace Engine::test
