// The world view's twelve numbered texture slots that materials and effects refer to by number (black
// and grey defaults, environment cubes, the water reflection target with its reflected camera, lent
// textures), and the map of light-map page textures by id. It is the render context's environment set:
// record n is slot n's texture and matrix, and a light map not registered falls back to slot 1.
#pragma once

#include <cstdint>
#include <map>

#include "code_shared/base/CMatMatrix43.h"
#include "code_shared/base/CMatMatrix44.h"
#include "engine/display/CDspEnvironmentSet.h"

class CDspTexture;
class CDspView;

class CScnRenderTextures : public CDspEnvironmentSet {
 public:
  static constexpr int kSlotCount = 12;

  struct Slot {
    bool borrowed = false;
    CDspEnvironmentRecord record;  // texture and matrix
    CDspView* view = nullptr;      // render-target slots only; owned
    float projectionScaleX = 0.0f;
    float projectionScaleY = 0.0f;
  };

  // Slot 0 gets a 16 x 16 texture cleared to zero until the black texture is loaded.
  CScnRenderTextures();
  ~CScnRenderTextures() override;
  CScnRenderTextures(const CScnRenderTextures&) = delete;
  CScnRenderTextures& operator=(const CScnRenderTextures&) = delete;

  // Only slots 2 and 3 hold render targets; for the others only the matrix changes.
  void CreateRenderTarget(int slot, uint32_t width, uint32_t height, CDspView* sharedDepth,
                          const CMatMatrix44& matrix);
  // Slots 4, 10 and 11 load a cube texture, the others a 2D texture; the slot owns it.
  void LoadTexture(int slot, const char* fileName, const CMatMatrix44& matrix);
  // The slot borrows the texture: it is never deleted here.
  void SetTexture(int slot, CDspTexture* texture, const CMatMatrix44& matrix);
  // The camera mirrored in the plane y = waterHeight for the slot's view, with a clip plane keeping what
  // lies above clipHeight; stores the projection's x and y scales.
  void BuildReflectionMatrix(int slot, const CMatMatrix43& camera, const CMatMatrix44& projection,
                             float waterHeight, float clipHeight);
  // The camera of the mirror: the camera transform times the reflection about y = waterHeight.
  static CMatMatrix43 ReflectCamera(const CMatMatrix43& camera, float waterHeight);

  void ClearIds() { m_ids.clear(); }
  void SetId(uint32_t id, CDspTexture* texture) { m_ids[id] = texture; }
  // The texture under the id, else slot 1's.
  CDspTexture* FindById(uint32_t id) const;

  const CDspEnvironmentRecord* GetRecord(int number) const override;
  CDspTexture* FindLightMap(uint32_t key, CDspTexture* defaultTexture) const override;

  const Slot& GetSlot(int slot) const { return m_slots[slot]; }
  uint8_t GetLightMapSetSelector() const { return m_lightMapSetSelector; }

 private:
  void ReleaseSlot(int slot);

  Slot m_slots[kSlotCount];
  std::map<uint32_t, CDspTexture*> m_ids;
  uint8_t m_lightMapSetSelector = 0;
};
