/*
 * Builds one animation instance for each of the 60 cells of slot, stance and body type, and finds
 * them again by the same index arithmetic. The constructor asks the template manager for the
 * cell's template id and wraps the result in a new instance that this table owns. Find goes
 * through Index, so a bad argument ends as null before the array is touched.
 */
#include "game/game/tactical/CAnimationSetTable.h"

#include "game/visual/CAnimation.h"
#include "game/visual/CTemplateManager.h"

namespace Game::BK {

// Per slot: stances 0..3, three body types each.
const uint32_t CAnimationSetTable::kTemplateIds[kCount] = {
    3892, 3892, 4624, 3892, 3892, 4624, 4926, 4926, 4623, 4926, 4926, 4623,  // slot 0
    329,  3266, 4624, 328,  3264, 4624, 3604, 3652, 4623, 3599, 3607, 4623,  // slot 1
    586,  3343, 4624, 1655, 3263, 4624, 585,  3651, 4623, 3600, 3608, 4623,  // slot 2
    1661, 3265, 4624, 1660, 3262, 4624, 1659, 3650, 4623, 3605, 3609, 4623,  // slot 3
    1661, 3265, 4624, 1660, 3262, 4624, 1659, 3650, 4623, 3605, 3609, 4623,  // slot 4
};

void (*CAnimationSetTable::s_onDelete)(int index) = nullptr;

CAnimationSetTable::CAnimationSetTable(const Visual::CTemplateManager& templates) {
  for (int i = 0; i < kCount; ++i) {
    m_templates[i] = templates.GetAnimationTemplate(kTemplateIds[i]);
    // The first instance puts its template on the manager's pending list.
    if (m_templates[i]) m_sets[i] = new Visual::CAnimation(m_templates[i]);
  }
}

CAnimationSetTable::~CAnimationSetTable() {
  for (int i = 0; i < kCount; ++i) {
    // The hook runs while the instance still exists, and empty cells are not reported to it.
    if (m_sets[i] && s_onDelete) s_onDelete(i);
    delete m_sets[i];
    m_sets[i] = nullptr;
  }
}

int CAnimationSetTable::Index(int slot, int stance, int bodyType) {
  if (slot < 0 || slot >= kSlots || stance < 0 || stance >= kStances || bodyType < 0 ||
      bodyType >= kBodyTypes)
    return -1;
  // Slot 2, stance 1, body type 2 gives 24 + 3 + 2 = 29, whose template id is 4624.
  return 12 * slot + 3 * stance + bodyType;
}

Visual::CAnimation* CAnimationSetTable::Find(int slot, int stance, int bodyType) const {
  const int i = Index(slot, stance, bodyType);
  return i < 0 ? nullptr : m_sets[i];
}

}  // namespace Game::BK
