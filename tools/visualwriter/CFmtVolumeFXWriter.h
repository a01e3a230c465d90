// Writer of a level's volume-effect section: templates (name, material type code, slicing kind, slice
// count, variant mask and parameters) and placed instances. Every count can be written other than what
// the lists hold, so that readers can be given sections that lie.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct CFmtVolumeFXTemplate {
  std::string name;
  uint16_t typeCode = 0x434D;
  uint8_t kind = 0;
  uint16_t slices = 4;
  uint32_t variantMask = 0xFF;
  std::vector<std::array<float, 3>> vectors;
  std::vector<float> scalars;
  std::vector<int32_t> integers;
  std::vector<std::string> textures;
  // Written in place of the lists' sizes when not -1.
  int64_t vectorCount = -1, scalarCount = -1, integerCount = -1, textureCount = -1;
};

struct CFmtVolumeFXInstance {
  std::string templateName;
  uint32_t id = 0;
  std::string name;
  float translation[3] = {0, 0, 0};
  float rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // row by row
  float size[3] = {1, 1, 1};
};

struct CFmtVolumeFXSection {
  std::vector<CFmtVolumeFXTemplate> templates;
  std::vector<CFmtVolumeFXInstance> instances;
  int64_t templateCount = -1, instanceCount = -1;
};

namespace CFmtVolumeFXWriter {
std::vector<uint8_t> Write(const CFmtVolumeFXSection& section);
// A readable description into a section. Lines ('#' starts a comment):
//   template NAME fog|color|texture KIND SLICES MASK     a template; its parameters follow
//   vector INDEX X Y Z | scalar INDEX VALUE | texture INDEX FILE   parameters of the last template
//   instance TEMPLATE ID NAME X Y Z YAW SIZE_X SIZE_Y SIZE_Z      YAW in degrees about y
bool Build(const std::string& text, CFmtVolumeFXSection& out, std::string& error);
}  // namespace CFmtVolumeFXWriter
