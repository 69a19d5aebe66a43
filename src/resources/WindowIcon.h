#pragma once
// The window's icon from an image file, through the texture registered under the file's name.

#include <string>

namespace Engine {

class EngineWindow;

/**
 * @brief Gives `window` the icon in `path`. The pixels come from the texture registered under that
 * name, made (and registered with the resource manager, when there is one) on first use. A file
 * that cannot be decoded gives a texture without pixels (its own line says so) and the window
 * keeps its icon.
 */
void setWindowIcon(EngineWindow& window, const std::string& path);

} // namespace Engine
