/*
 * Builds the skybox that lights the model from a text spec: nothing, the generated studio, one DDS
 * cube map or six face images. The studio is computed per pixel: each pixel of a face becomes a
 * direction, the direction a linear colour, and the colour an sRGB byte triple. The spec is tested
 * in the same order when it is checked and when it is used, so a change to the accepted forms
 * belongs in both places. No state is kept between calls.
 */
#include "ViewerEnvironment.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>
#include <vector>

namespace Viewer {

namespace {

// getline yields no part after a final separator, so that empty part is added by hand: "a,b,"
// gives "a", "b" and "". Without it, six names with a trailing comma would pass as six files.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
    if (!text.empty() && text.back() == separator) parts.emplace_back();
    return parts;
}

bool endsWithDDS(const std::string& file) {
    if (file.size() < 4) return false;
    std::string extension = file.substr(file.size() - 4);
    // The unsigned char parameter matters: tolower is undefined for negative values, which a plain
    // char can hold for non-ASCII bytes.
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".dds";
}

// The edges may run downwards but must differ, or the division is by zero. With edges 0 and -0.15,
// an x of -0.075 gives t = 0.5 and a result of 0.5.
float smooth(float edge0, float edge1, float x) {
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

std::uint8_t toSRGBByte(float linear) {
    // Clamping first keeps the rounded result within 0 to 255. A linear 0.05, for example, becomes
    // about 0.248 and then byte 63.
    linear = std::clamp(linear, 0.0f, 1.0f);
    const float srgb = linear <= 0.0031308f ? linear * 12.92f : 1.055f * std::pow(linear, 1.0f / 2.4f) - 0.055f;
    return static_cast<std::uint8_t>(std::lround(srgb * 255.0f));
}

} // namespace

std::array<float, 3> ViewerEnvironment::studioColour(float x, float y, float z) {
    const float length = std::sqrt(x * x + y * y + z * z);
    // Written as a negated test so that a NaN length is caught as well as zero, before the
    // divisions below.
    if (!(length > 0.0f)) return {0.0f, 0.0f, 0.0f};
    x /= length;
    y /= length;
    z /= length;
    // Floor, horizon and sky, blended over a few degrees either side of the horizon.
    const std::array<float, 3> floor{0.05f, 0.045f, 0.04f}, horizon{0.36f, 0.33f, 0.29f}, sky{0.22f, 0.26f, 0.34f};
    const float up = smooth(-0.05f, 0.6f, y);
    // The floor weight is applied last, over the horizon and sky mix, so from y = -0.15 downwards
    // only the floor colour is left.
    const float down = smooth(0.0f, -0.15f, y);
    std::array<float, 3> colour{};
    for (int c = 0; c < 3; ++c) colour[c] = (horizon[c] * (1.0f - up) + sky[c] * up) * (1.0f - down) + floor[c] * down;
    // A soft key light above, in front and to the right (the viewer's camera starts there).
    const float kx = 0.45f, ky = 0.75f, kz = 0.48f;
    // Dividing by the key vector's length makes this the cosine of the angle to the light. The
    // light is at full strength within about 14 degrees (0.97) and gone beyond about 32 (0.85).
    const float towardsKey = (x * kx + y * ky + z * kz) / std::sqrt(kx * kx + ky * ky + kz * kz);
    const float key = smooth(0.85f, 0.97f, towardsKey);
    for (float& c : colour) c = c * (1.0f - key) + key;
    return colour;
}

std::array<sf::Image, 6> ViewerEnvironment::studio(unsigned size) {
    std::array<sf::Image, 6> faces;
    for (unsigned face = 0; face < 6; ++face) {
        faces[face].create(size, size);
        for (unsigned row = 0; row < size; ++row) {
            for (unsigned column = 0; column < size; ++column) {
                // The cube map's face coordinates, rows from the top.
                const float s = 2.0f * (static_cast<float>(column) + 0.5f) / static_cast<float>(size) - 1.0f;
                // Sampled at pixel centres: with size 32, row 0 gives -0.96875 and row 31 gives
                // 0.96875.
                const float t = 2.0f * (static_cast<float>(row) + 0.5f) / static_cast<float>(size) - 1.0f;
                float x = 0.0f, y = 0.0f, z = 0.0f;
                switch (face) {
                case 0: x = 1.0f, y = -t, z = -s; break;
                case 1: x = -1.0f, y = -t, z = s; break;
                case 2: x = s, y = 1.0f, z = t; break;
                case 3: x = s, y = -1.0f, z = -t; break;
                case 4: x = s, y = -t, z = 1.0f; break;
                default: x = -s, y = -t, z = -1.0f; break;
                }
                // The direction is not of unit length here; studioColour normalises it. One
                // component is always 1 or -1, so it is never zero.
                const std::array<float, 3> c = studioColour(x, y, z);
                faces[face].setPixel(column, row, sf::Color(toSRGBByte(c[0]), toSRGBByte(c[1]), toSRGBByte(c[2])));
            }
        }
    }
    return faces;
}

bool ViewerEnvironment::validSpec(const std::string& spec) {
    // An empty spec is valid here because it selects the studio; the command line refuses an empty
    // value itself.
    if (spec.empty() || spec == "none" || endsWithDDS(spec)) return true;
    const std::vector<std::string> files = split(spec, ',');
    return files.size() == 6 && std::none_of(files.begin(), files.end(), [](const std::string& f) { return f.empty(); });
}

std::unique_ptr<Engine::Skybox> ViewerEnvironment::make(const std::string& spec, Engine::Skybox::FaceEncoding encoding) {
    if (spec == "none") return nullptr;
    if (spec.empty()) {
        auto sky = std::make_unique<Engine::Skybox>(studio(), "the viewer's studio", encoding);
        sky->setBackgroundShown(false);
        return sky;
    }
    // A DDS file is loaded without the encoding, which applies only to the studio and to six
    // separate images.
    if (endsWithDDS(spec)) return std::make_unique<Engine::Skybox>(spec);
    const std::vector<std::string> files = split(spec, ',');
    // Must come before the copy, which would otherwise write past the six-element array for a
    // longer list.
    if (files.size() != 6) return nullptr;
    std::array<std::string, 6> faces;
    std::copy(files.begin(), files.end(), faces.begin());
    return std::make_unique<Engine::Skybox>(faces, encoding);
}

} // namespace Viewer
