#include "resources/ObjccFile.h"

#include <boost/iostreams/device/mapped_file.hpp>

#include <exception>
#include <filesystem>
#include <span>
#include <system_error>

namespace Engine::epriv {

bool mapObjccFile(const std::string& file, ObjccMeshData& out, std::string& error) {
    out = ObjccMeshData{};
    std::error_code sizeError;
    const auto size = std::filesystem::file_size(file, sizeError);
    if (sizeError) {
        error = sizeError.message();
        return false;
    }
    // Checked before mapping: an empty file cannot be mapped at all.
    if (size < OBJCC_HEADER_SIZE) {
        error = "file of " + std::to_string(size) + " bytes is shorter than the 12-byte header";
        return false;
    }
    boost::iostreams::mapped_file_source mapping;
    try {
        mapping.open(file);
    } catch (const std::exception& e) {
        error = std::string("cannot be mapped: ") + e.what();
        return false;
    }
    // The mapping's own size bounds the reader, whatever the file became since it was sized.
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(mapping.data()), mapping.size());
    return readObjcc(bytes, out, error);
}

} // namespace Engine::epriv
