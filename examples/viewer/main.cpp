// quorvo-viewer MODEL [options]: shows a model file on the engine, lit and framed, to be turned,
// zoomed and animated. A second program on the engine, next to the game.
#include "AssetPrefix.h"
#include "ViewerApp.h"
#include "ViewerOptions.h"

#include "engine/EngineCore.h"

#include <fstream>
#include <filesystem>
#include <iostream>
#include <system_error>

int main(int argc, char* argv[]) {
    Viewer::ViewerOptions options;
    try {
        options = Viewer::ViewerOptions::parse(argc, argv);
    } catch (const Viewer::UsageError& e) {
        std::cerr << "quorvo-viewer: " << e.what() << std::endl;
        return 2;
    }
    if (options.help) {
        std::cout << Viewer::ViewerOptions::usage();
        return 0;
    }
    // A model that cannot be opened ends the run here, before a window opens.
    std::error_code error;
    if (std::filesystem::is_directory(options.model, error) || !std::ifstream(options.model, std::ios::binary)) {
        std::cerr << "quorvo-viewer: " << options.model << ": cannot open the model" << std::endl;
        return 1;
    }

    const std::string prefix =
        Viewer::findAssetPrefix(Viewer::ViewerApp::FONT_FILE, Viewer::executablePath(argc > 0 ? argv[0] : nullptr));
    Viewer::ViewerApp viewer(options, prefix);
    const int engineCode = Engine::main(argc, argv, viewer.hooks());
    // The reason the viewer stopped comes last, after every line of the engine's teardown.
    if (!viewer.failure().empty()) std::cerr << "quorvo-viewer: " << viewer.failure() << std::endl;
    return engineCode != 0 ? engineCode : viewer.exitCode();
}
