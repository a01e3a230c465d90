// The dynamic decal templates of a configuration: decal items (how a mark looks and on which ground it may
// lie) and templates (which items to try, how long the mark lives, how it sorts).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/game/CEffectDefinitions.h"

class CBaseStreamIn;
class CPskMain;

namespace PatchGround {
class CGroundMaterials;
class CPatch;
class CWorld;
struct CGroundMaterial;
}  // namespace PatchGround

namespace Game {

struct CDynamicDecalFrame {
  const PatchGround::CGroundMaterial* material = nullptr;
  float duration = 0.0f;
};

struct CDynamicDecalAnimation {
  std::vector<CDynamicDecalFrame> frames;
  float blendIn = 0.0f, blendOut = 0.0f;
  bool looping = false;
};

struct CDynamicDecalMaterial {
  std::string name;
  int32_t index = -1;  // physics material index
  float threshold = 0.0f;
};

class CDynamicDecalItem {
 public:
  // Whether the ground around the centre suits the item: shares of forbidden materials below, and of
  // required ones at or above, their thresholds. No counted cell passes.
  bool TestPlacement(const PatchGround::CWorld& world, float x, float z, float minHeight, float maxHeight);

  std::string name;
  float fadeIn = 0.0f, fadeOut = 0.0f;
  float opacity = 0.0f;
  float progressFadeLength = 0.0f;
  float materialRadius = 0.0f;
  float scaleX = 0.0f, scaleZ = 0.0f;
  std::vector<CDynamicDecalAnimation> animations;
  std::vector<CDynamicDecalMaterial> forbidden;
  std::vector<CDynamicDecalMaterial> required;

 private:
  // Scratch of the placement test.
  std::vector<uint32_t> m_forbiddenCounts, m_requiredCounts;
  std::vector<PatchGround::CPatch*> m_patches;
  std::vector<uint8_t> m_layerMap;
};

class CDynamicDecalTemplate {
 public:
  std::string name;
  bool persistent = false;
  int32_t sortKeyBase = 0;
  float minLifetime = 0.0f;
  float maxLifetime = 0.0f;
  std::vector<CDynamicDecalItem*> items;
};

class CDynamicDecalTemplates {
 public:
  // Both borrowed: the ground materials the frames name, the physics that resolves material names (either
  // may be null: those names then resolve to nothing).
  CDynamicDecalTemplates(const PatchGround::CGroundMaterials* groundMaterials, CPskMain* physics);
  ~CDynamicDecalTemplates();
  CDynamicDecalTemplates(const CDynamicDecalTemplates&) = delete;
  CDynamicDecalTemplates& operator=(const CDynamicDecalTemplates&) = delete;

  void Load(CBaseStreamIn& in, uint32_t size);
  void LoadText(const std::string& text);
  const CDynamicDecalTemplate* FindTemplate(const std::string& name) const { return m_templates.Find(name); }
  const CDynamicDecalItem* FindItem(const std::string& name) const { return m_items.Find(name); }
  size_t GetTemplateCount() const { return m_templates.GetCount(); }
  size_t GetItemCount() const { return m_items.GetCount(); }

 private:
  const PatchGround::CGroundMaterials* m_groundMaterials;
  CPskMain* m_physics;
  CEffectDefinitions<CDynamicDecalItem> m_items;
  CEffectDefinitions<CDynamicDecalTemplate> m_templates;
};

}  // namespace Game
