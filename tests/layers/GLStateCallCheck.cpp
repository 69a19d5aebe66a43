/*
 * Finds the calls by scanning source text, without parsing C++. The .h and .cpp files are
 * collected and sorted, those in the top-level gl folder are passed over, and the rest are blanked
 * of comments and literals before a pattern looks for GL names followed by a parenthesis. Blanking
 * keeps the length and the newlines of the text, which lets the offset of a match be turned into a
 * line number.
 */
#include "GLStateCallCheck.h"

#include <algorithm>
#include <fstream>
#include <regex>

namespace Engine::test {

namespace fs = std::filesystem;

// The whole name has to match, so glEnable and glEnablei count but glEnableVertexAttribArray does
// not. The Blend and Stencil families are open-ended and also take in names such as
// glBlendFuncSeparate.
bool isCachedGLStateFunction(const std::string& function) {
    static const std::regex names(
        R"(gl(Blend\w*|Stencil\w*|Enablei?|Disablei?|DepthFunc|DepthMask|ColorMaski?|CullFace))");
    return std::regex_match(function, names);
}

namespace {

// `text` with comments and string and character literals blanked out (newlines kept), so that
// line numbers still count.
std::string codeOnly(const std::string& text) {
    std::string out = text;
    enum class In { Code, LineComment, BlockComment, String, Char } state = In::Code;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const char c = text[i];
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        switch (state) {
        case In::Code:
            if (c == '/' && next == '/') state = In::LineComment;
            else if (c == '/' && next == '*') state = In::BlockComment;
            else if (c == '"') state = In::String;
            else if (c == '\'') state = In::Char;
            else continue;
            // Reached only where a comment or literal opens; plain code has left through the
            // `continue` above and stays as it is.
            out[i] = ' ';
            break;
        case In::LineComment:
            if (c == '\n') state = In::Code;
            else out[i] = ' ';
            break;
        case In::BlockComment:
            if (c == '*' && next == '/') {
                out[i] = out[i + 1] = ' ';
                ++i;
                state = In::Code;
            } else if (c != '\n') {
                out[i] = ' ';
            }
            break;
        case In::String:
        case In::Char:
            // An escape is consumed as a pair, so an escaped quote does not end the literal. An
            // escaped newline is kept for the line count.
            if (c == '\\' && next != '\0') {
                out[i] = ' ';
                if (next != '\n') out[i + 1] = ' ';
                ++i;
            } else if ((state == In::String && c == '"') || (state == In::Char && c == '\'')) {
                out[i] = ' ';
                state = In::Code;
            } else if (c != '\n') {
                out[i] = ' ';
            }
            break;
        }
    }
    return out;
}

} // namespace

std::vector<GLStateCall> findGLStateCalls(const fs::path& root) {
    static const std::regex call(R"(\b(gl[A-Z]\w*)\s*\()");
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string extension = entry.path().extension().string();
        if (entry.is_regular_file() && (extension == ".h" || extension == ".cpp")) files.push_back(entry.path());
    }
    // Directory iteration has no specified order; sorting makes the result the same on each run.
    std::sort(files.begin(), files.end());
    std::vector<GLStateCall> found;
    for (const fs::path& file : files) {
        const fs::path relative = fs::relative(file, root);
        // Only the first folder below the root counts, so a file in render/gl/ would still be
        // searched.
        if (relative.begin() != relative.end() && relative.begin()->string() == "gl") continue;
        std::ifstream in(file, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string code = codeOnly(text);
        int line = 1;
        std::size_t counted = 0;
        for (auto it = std::sregex_iterator(code.begin(), code.end(), call); it != std::sregex_iterator(); ++it) {
            const std::string function = (*it)[1].str();
            if (!isCachedGLStateFunction(function)) continue;
            const auto position = static_cast<std::size_t>(it->position(0));
            // Matches come in rising order, so only the newlines since the last reported call are
            // added. With calls after 2 and then 5 newlines, `line` goes from 1 to 3 and then to
            // 6.
            line += static_cast<int>(std::count(code.begin() + static_cast<std::ptrdiff_t>(counted),
                                                code.begin() + static_cast<std::ptrdiff_t>(position), '\n'));
            counted = position;
            found.push_back({relative.generic_string(), line, function});
        }
    }
    return found;
}

} // namespace Engine::test
