// Rasterises a TrueType font into a bitmap font: every size gets the code units 32..255, glyph coverage in
// the alpha channel of one shared white page, kerning pairs among the printable ASCII characters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/imagebuild/CImageBuild.h"

namespace FontBuild {

// pageName is the texture name stored in the font (as the game opens it). False with error set when the
// font does not parse or the glyphs do not fit a 2048 x 2048 page.
bool Build(const std::vector<uint8_t>& ttf, const std::vector<int>& sizes, const std::string& pageName,
           std::string* jff, ImageBuild::Image* page, std::string* error);

}  // namespace FontBuild
