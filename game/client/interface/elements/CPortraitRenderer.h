// One character's talking head drawn into a render-target texture: the head model posed by portrait
// clips, a per-character skin, an eye material of the character's eye colour, the cap and glasses worn,
// lit by one of four presets and seen by one of two cameras. Owners set the character, the head gear,
// the preset and the face requests, and call Render once a frame before the interface draws.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/CCamTarget.h"
#include "engine/display/CDspContext.h"
#include "engine/scene/CAniPlayback.h"
#include "engine/scene/CScnAnimatedMeshNode.h"

class CAniSkeletonPose;
class CDspMaterial;
class CDspMaterialOverrides;
class CDspRendertargetTexture;
class CDspStdTexture;
class CDspView;
class CMtlSkinLayered;
class CMtlTangentNormalLayered;
class CScnResource;

namespace Logic::BK {
class CConfigDatabase;
class CItemDescription;
class CWorldCharacter;
}  // namespace Logic::BK

namespace Game::BK {
class CCharacterResources;
}

namespace Client::Interface {

// What the renderer reads of a character.
struct CPortraitCharacter {
  std::string name;
  int32_t gender = 0;
  int32_t facialAnimType = 0;
  int32_t eyeColor = 0;
  int32_t portrait = -1;  // the head model's resource id
  int32_t head = -1;      // the head part key
  int32_t cap = -1;       // the default cap part key
  int32_t voiceType = 0;
  int32_t textIndex = 0;
  bool frozen = false;  // state flag bit 2
  // The rules records of the items in equipment slots 2 (cap) and 3 (glasses); null when empty or unknown.
  const Logic::BK::CItemDescription* capItem = nullptr;
  const Logic::BK::CItemDescription* glassesItem = nullptr;

  static CPortraitCharacter From(const Logic::BK::CWorldCharacter& character,
                                 const Logic::BK::CConfigDatabase& database);
};

// The Windows runtime's generator (seed x 214013 + 2531011, bits 16..30), private to one owner.
class CPortraitRandom {
 public:
  void Seed(uint32_t seed) { m_state = seed; }
  int Next() {
    m_state = m_state * 214013u + 2531011u;
    return int((m_state >> 16) & 0x7FFF);
  }
  // Four bytes of Next() % 255, over 2^32.
  float UnitFloat();

 private:
  uint32_t m_state = 1;
};

class CPortraitRenderer {
 public:
  static constexpr int kNone = 11;

  CPortraitRenderer(uint32_t width, uint32_t height);
  ~CPortraitRenderer();
  CPortraitRenderer(const CPortraitRenderer&) = delete;
  CPortraitRenderer& operator=(const CPortraitRenderer&) = delete;

  // A preset above 3 leaves no lights.
  void SetLighting(uint32_t preset);
  void SetCharacter(const Game::BK::CCharacterResources& resources, const CPortraitCharacter& character,
                    bool force);
  void SetHeadGear(const Game::BK::CCharacterResources& resources, const CPortraitCharacter& character);
  void Render(const Game::BK::CCharacterResources& resources, float seconds);

  // The face request (kind 0..10, kNone for none) with its seconds (talk kinds), and the idle kind.
  int requestedKind = kNone;
  float requestSeconds = 1.0f;
  int idleKind = 0;

  CDspRendertargetTexture* GetTexture() const { return m_target.get(); }
  CDspView* GetView() const { return m_view; }
  const CDspContext& GetContext() const { return m_context; }
  int GetQueuedKind() const { return m_queuedKind; }
  const CAniPlayback& GetPlayback() const { return m_playback; }
  CScnResource* GetHeadModel() const { return m_head; }
  CScnResource* GetCapModel() const { return m_cap; }
  CScnResource* GetGlassesModel() const { return m_glasses; }
  CMtlSkinLayered* GetSkinMaterial() const;
  CMtlTangentNormalLayered* GetEyeMaterial() const { return m_eyes.get(); }
  const CDspMaterialOverrides* GetCapMaterials() const { return m_capMaterials.get(); }
  const CCamTarget& GetCamera() const { return m_camera; }
  // The "Translucency Neutral" colour and the two varied scalars of the skin (0.1 and 0.2 by default).
  void GetSkinVariation(float colour[4], float& first, float& second) const;

 private:
  void DrawState();

  std::unique_ptr<CDspRendertargetTexture> m_target;
  CDspView* m_view = nullptr;
  CCamTarget m_camera;
  std::string m_name;
  int32_t m_gender = 0;
  int32_t m_variant = 0;
  std::unique_ptr<CDspStdTexture> m_neutralNormal;
  int m_queuedKind = kNone;
  bool m_frozen = false;
  uint32_t m_preset = 0;
  CScnResource* m_head = nullptr;
  CScnResource* m_cap = nullptr;
  CScnResource* m_glasses = nullptr;
  std::unique_ptr<CDspMaterialOverrides> m_capMaterials;
  std::vector<std::unique_ptr<CMtlTangentNormalLayered>> m_capPool;
  std::unique_ptr<CDspMaterial> m_skin;
  std::unique_ptr<CMtlTangentNormalLayered> m_eyes;
  std::unique_ptr<CAniSkeletonPose> m_pose;
  CAniPlayback m_playback;
  CDspContext m_context;
  std::vector<CScnBonePalette> m_bindings;
  CPortraitRandom m_random;
};

}  // namespace Client::Interface
