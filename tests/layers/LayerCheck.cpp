/*
 * Checks the layering of folders by reading include lines as text. One function goes through the
 * whole tree and lists includes that point from a lower layer to a higher one; the other starts at
 * a single header, follows quoted includes and lists the angled ones it meets. Both look for a
 * quoted name beside the including file first and then under the root, and pass over names found
 * in neither place.
 */
#include "LayerCheck.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <regex>
#include <set>

namespace Engine::test {

namespace fs = std::filesystem;

// The position in the list is the rank, lowest layer first: "gl" is 0 and "engine" is 6. A new
// layer has to be inserted at its place in this order.
int layerRank(const std::string& folder) {
    static const std::array<const char*, 7> order = {"gl", "core", "resources", "physics", "ecs", "render", "engine"};
    for (std::size_t i = 0; i < order.size(); ++i)
        if (folder == order[i]) return static_cast<int>(i);
    return -1;
}

namespace {

// The layer folder of `path` (relative to the root), or "" when it lies outside every layer.
std::string layerOf(const fs::path& relative) {
    // For "render/Renderer.cpp" this is "render". A file directly in the root gives its own name,
    // which has no rank.
    const auto first = relative.begin();
    return first == relative.end() ? std::string() : first->string();
}

} // namespace

std::vector<UpwardInclude> findUpwardIncludes(const fs::path& root) {
    static const std::regex include(R"(^\s*#\s*include\s*"([^"]+)\")");
    std::vector<UpwardInclude> found;
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string extension = entry.path().extension().string();
        if (entry.is_regular_file() && (extension == ".h" || extension == ".cpp")) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        const fs::path relative = fs::relative(file, root);
        const int rank = layerRank(layerOf(relative));
        if (rank < 0) continue;
        std::ifstream in(file);
        std::string text;
        for (int number = 1; std::getline(in, text); ++number) {
            std::smatch match;
            if (!std::regex_search(text, match, include)) continue;
            const std::string name = match[1].str();
            fs::path target = file.parent_path() / name;
            if (!fs::exists(target)) target = root / name;
            if (!fs::exists(target)) continue;
            const int targetRank = layerRank(layerOf(fs::relative(fs::weakly_canonical(target), fs::weakly_canonical(root))));
            // Equal ranks pass, and so does a target outside the layers, whose rank is -1. A file
            // in core (1) that includes one in render (5) is reported.
            if (targetRank > rank) found.push_back({relative.generic_string(), number, name});
        }
    }
    return found;
}

// Walks depth first with an explicit stack. Angled headers are recorded but not opened, and one
// header is listed again for each file that includes it.
std::vector<ReachedHeader> findReachedHeaders(const fs::path& root, const fs::path& header) {
    static const std::regex quoted(R"(^\s*#\s*include\s*"([^"]+)\")");
    static const std::regex angled(R"(^\s*#\s*include\s*<([^>]+)>)");
    std::vector<ReachedHeader> found;
    std::set<std::string> visited;
    std::vector<fs::path> pending{root / header};
    while (!pending.empty()) {
        const fs::path file = fs::weakly_canonical(pending.back());
        pending.pop_back();
        // Ends include cycles and repeated visits. The canonical path gives a file one key,
        // however the include was spelled.
        if (!visited.insert(file.string()).second) continue;
        std::ifstream in(file);
        std::string text;
        while (std::getline(in, text)) {
            std::smatch match;
            if (std::regex_search(text, match, angled)) {
                found.push_back({fs::relative(file, fs::weakly_canonical(root)).generic_string(), match[1].str()});
                continue;
            }
            if (!std::regex_search(text, match, quoted)) continue;
            fs::path target = file.parent_path() / match[1].str();
            if (!fs::exists(target)) target = root / match[1].str();
            if (fs::exists(target)) pending.push_back(target);
        }
    }
    return found;
}

} // namespace Engine::test
