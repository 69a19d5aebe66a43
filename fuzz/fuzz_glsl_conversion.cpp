// libFuzzer target: the GLSL conversion on arbitrary text (shader files are read from disk), for
// both stages at the versions the engine's paths cover.
#include "render/GLSLConversion.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (int version : {120, 130, 150, 330}) {
        (void)Engine::epriv::convertShaderCode(text, Engine::ShaderType::Vertex, version, 0xF0);
        (void)Engine::epriv::convertShaderCode(text, Engine::ShaderType::Fragment, version, 0xF0);
    }
    return 0;
}
