// The soldiers' shared animation sets: one animation instance per armament slot (0..4), stance (0..3)
// and body type (0..2), each over its template of the visual template registry. The controllers pick the
// named parts ("idle", "walk", ...) from these instances.
#pragma once

#include <cstdint>

namespace Visual {
class CAnimation;
class CAnimationTemplate;
class CTemplateManager;
}  // namespace Visual

namespace Game::BK {

class CAnimationSetTable {
 public:
  static constexpr int kSlots = 5;
  static constexpr int kStances = 4;
  static constexpr int kBodyTypes = 3;
  static constexpr int kCount = kSlots * kStances * kBodyTypes;

  // Template ids by set index (12 x slot + 3 x stance + body type).
  static const uint32_t kTemplateIds[kCount];

  // Every cell gets its own instance, also where two cells share a template. A template the package
  // lacks leaves its set null.
  explicit CAnimationSetTable(const Visual::CTemplateManager& templates);
  // The instances go in index order; the templates stay with the manager.
  ~CAnimationSetTable();
  CAnimationSetTable(const CAnimationSetTable&) = delete;
  CAnimationSetTable& operator=(const CAnimationSetTable&) = delete;

  // -1 for a slot, stance or body type out of range.
  static int Index(int slot, int stance, int bodyType);
  // Null out of range or where the template is missing.
  Visual::CAnimation* Find(int slot, int stance, int bodyType) const;
  Visual::CAnimation* const* GetSets() const { return m_sets; }
  Visual::CAnimationTemplate* GetTemplate(int index) const {
    return index >= 0 && index < kCount ? m_templates[index] : nullptr;
  }

  // Called with each instance's index just before it is deleted (tests watch the order).
  static void (*s_onDelete)(int index);

 private:
  Visual::CAnimationTemplate* m_templates[kCount] = {};
  Visual::CAnimation* m_sets[kCount] = {};
};

}  // namespace Game::BK
