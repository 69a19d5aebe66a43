// quorvo-bake: writes the game's data set into a folder (the build's data/), one line per file.
// Usage: quorvo-bake <output folder> [stamp file]
// The stamp file, written last, tells the build that the set is complete.

#include <chrono>
#include <fstream>
#include <iostream>

#include "DataSet.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: quorvo-bake <output folder> [stamp file]\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const auto start = std::chrono::steady_clock::now();
    std::string error;
    const bool ok = Engine::tools::bakeDataSet(
        folder, [&](const std::string& line) { std::cout << "bake: data/" << line << std::endl; }, error);
    if (!ok) {
        std::cerr << "bake: " << error << "\n";
        return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << "bake: " << Engine::tools::dataSetFiles().size() << " files in " << seconds << " s" << std::endl;
    if (argc > 2) {
        std::ofstream stamp(argv[2], std::ios::trunc);
        stamp << "baked\n";
        if (!stamp) {
            std::cerr << "bake: cannot write " << argv[2] << "\n";
            return 1;
        }
    }
    return 0;
}
