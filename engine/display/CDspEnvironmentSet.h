// What the render context's materials need of the scene's render textures: numbered environment records
// and light maps by key. The scene's render-texture set implements it.
#pragma once

#include <cstdint>

#include "code_shared/base/CMatMatrix44.h"

class CDspTexture;

struct CDspEnvironmentRecord {
  CDspTexture* texture = nullptr;
  CMatMatrix44 matrix;
};

class CDspEnvironmentSet {
 public:
  virtual ~CDspEnvironmentSet() = default;
  // Record number, or null when there is none.
  virtual const CDspEnvironmentRecord* GetRecord(int number) const = 0;
  // The light map kept under key, else the default texture.
  virtual CDspTexture* FindLightMap(uint32_t key, CDspTexture* defaultTexture) const = 0;
};
