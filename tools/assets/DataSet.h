#pragma once
// The game's data set, built from code: four .objcc models, the DDS textures, the bitmap font
// with its page, the window icon and the sounds, under one output folder (the game's data/).

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "MeshPreparation.h"

namespace Engine::tools {

/// Every file of the data set, relative to the data folder, in the order they are written.
[[nodiscard]] const std::vector<std::string>& dataSetFiles();

/// The prepared (welded) models, by file name relative to the data folder.
[[nodiscard]] PreparedMesh prepareShip();
[[nodiscard]] PreparedMesh prepareTunnel();
[[nodiscard]] PreparedMesh prepareRibbon(int which);

/**
 * @brief Writes the whole set into folder, calling progress with one line per file written.
 * The output depends only on the code: two runs give identical bytes.
 * @return false with a one-line reason on the first failure.
 */
bool bakeDataSet(const std::filesystem::path& folder, const std::function<void(const std::string&)>& progress,
                 std::string& error);

} // namespace Engine::tools
