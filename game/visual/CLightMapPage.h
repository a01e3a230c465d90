// One light-map page of a set: the box it lights, its PGF image and, once decoded, its DXT5 texture.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "code_shared/base/CMatBox.h"
#include "engine/display/CDspTexture.h"

namespace Visual {

class CLightMapPage {
 public:
  CMatBox box;
  std::vector<uint8_t> image;  // the PGF stream; read by the workers while the set lives
  uint32_t jobFlags = 0;
  std::unique_ptr<CDspStdTexture> texture;  // null until decoded
  bool submitted = false;
  bool needed = false;
  // Decoding failed or took too long: the set's default texture stands in under the page's id.
  bool usesDefault = false;
  // Too large for the set: never decoded, its image dropped at read.
  bool refused = false;
  uint8_t pageFlag = 0;

  bool IsDecoded() const { return texture != nullptr || usesDefault; }
};

}  // namespace Visual
