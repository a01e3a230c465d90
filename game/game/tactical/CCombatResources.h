// What the combat presentation keeps loaded for a whole configuration: thirteen entries of a mesh and an
// effect, and the decal templates of explosions and blood.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace Visual {
class CEffect;
class CEffectTemplate;
class CResource;
class CResourceTemplate;
class CTemplateManager;
}  // namespace Visual

namespace Game {
class CDynamicDecalTemplate;
class CDynamicDecalTemplates;
}  // namespace Game

namespace Game::BK {

class CCombatResources {
 public:
  static constexpr uint32_t kEntryCount = 13;
  static constexpr uint32_t kNone = 0xFFFFFFFF;
  // The effect a thrown grenade trails while it flies.
  static constexpr uint32_t kTracerTemplate = 401;
  struct Ids {
    uint32_t resource;
    uint32_t effect;
  };
  static const std::array<Ids, kEntryCount> kIds;
  // The decal templates by position: explosion, death, wound.
  static const char* const kDecalNames[3];

  struct Entry {
    Visual::CResourceTemplate* resourceTemplate = nullptr;
    std::unique_ptr<Visual::CResource> resource;
    Visual::CEffectTemplate* effectTemplate = nullptr;
    std::unique_ptr<Visual::CEffect> effect;
  };

  CCombatResources(Visual::CTemplateManager* templates, const CDynamicDecalTemplates* decals);
  ~CCombatResources();
  CCombatResources(const CCombatResources&) = delete;
  CCombatResources& operator=(const CCombatResources&) = delete;

  // Activates "default" of every instance, and "open", "closed", "damaged", "active" of the effects.
  void Load();

  const Entry& GetEntry(uint32_t index) const { return m_entries[index % kEntryCount]; }
  // Null when the configuration has no tracer.
  Visual::CEffectTemplate* GetTracerTemplate() const { return m_tracerTemplate; }
  const CDynamicDecalTemplate* GetDecalTemplate(uint32_t index) const {
    return index < m_decals.size() ? m_decals[index] : nullptr;
  }

 private:
  std::array<Entry, kEntryCount> m_entries;
  Visual::CEffectTemplate* m_tracerTemplate = nullptr;
  std::unique_ptr<Visual::CEffect> m_tracer;  // keeps the tracer's assets loaded
  std::vector<const CDynamicDecalTemplate*> m_decals;
};

}  // namespace Game::BK
