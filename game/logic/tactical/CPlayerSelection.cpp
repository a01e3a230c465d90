/*
 * Keeps an ordered list of pointers to controls and answers who is in it and who can take orders.
 * Add guards size, state and duplicates, while Append and SelectAll push without those limits, so
 * the lookups that read a soldier tolerate null entries. Soldiers who go down later stay listed
 * until RemoveDisabled is called.
 */
#include "game/logic/tactical/CPlayerSelection.h"

#include <algorithm>

#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerControl.h"

namespace Logic::BK {

bool IsControlAble(const CPlayerControl& control) {
  const CPlayer& p = control.GetPlayer();
  return p.IsActive() && (p.GetCharacter().flags & (CHARFLAG_DYING | CHARFLAG_DEAD)) == 0;
}

CPlayerControl* CPlayerSelection::GetFirstAble() const {
  for (CPlayerControl* c : m_controls)
    if (c && IsControlAble(*c)) return c;
  return nullptr;
}

// Compares the soldier's address, whereas ContainsId compares ids and also works for callers
// without the object.
bool CPlayerSelection::Contains(const CPlayer& soldier) const {
  return std::any_of(m_controls.begin(), m_controls.end(),
                     [&](const CPlayerControl* c) { return c && &c->GetPlayer() == &soldier; });
}

bool CPlayerSelection::ContainsId(int32_t characterId) const {
  return std::any_of(m_controls.begin(), m_controls.end(),
                     [&](const CPlayerControl* c) { return c && c->GetPlayer().GetId() == characterId; });
}

bool CPlayerSelection::ContainsControl(const CPlayerControl* control) const {
  return std::find(m_controls.begin(), m_controls.end(), control) != m_controls.end();
}

CPlayerControl* CPlayerSelection::FindByName(const std::string& name) const {
  for (CPlayerControl* c : m_controls)
    if (c && c->GetPlayer().GetCharacter().name == name) return c;
  return nullptr;
}

void CPlayerSelection::Add(CPlayerControl* control, bool atFront) {
  // The null test has to come before the soldier is read. A full list refuses even a control that
  // should go to the front.
  if (!control || m_controls.size() >= kMaxSelected) return;
  const CPlayer& p = control->GetPlayer();
  // A dying soldier still passes here, although IsControlAble rejects him; the next RemoveDisabled
  // takes him out.
  if (!p.IsActive() || (p.GetCharacter().flags & CHARFLAG_DEAD) != 0) return;
  if (ContainsControl(control)) return;
  if (atFront)
    m_controls.insert(m_controls.begin(), control);
  else
    m_controls.push_back(control);
}

void CPlayerSelection::Toggle(CPlayerControl* control) {
  if (ContainsControl(control))
    Remove(control);
  else
    Add(control, false);
}

// Appends without a size or duplicate check, so calling it on a filled selection can list a
// control twice.
void CPlayerSelection::SelectAll(const std::vector<CPlayerControl*>& controls) {
  for (CPlayerControl* c : controls)
    if (c && IsControlAble(*c)) m_controls.push_back(c);
}

void CPlayerSelection::RemoveDisabled() {
  m_controls.erase(std::remove_if(m_controls.begin(), m_controls.end(),
                                  [](const CPlayerControl* c) {
                                    // Inactive soldiers stay in; only null entries and the dying
                                    // or dead are dropped.
                                    return !c || (c->GetPlayer().GetCharacter().flags &
                                                  (CHARFLAG_DYING | CHARFLAG_DEAD)) != 0;
                                  }),
                   m_controls.end());
}

void CPlayerSelection::Remove(const CPlayerControl* control) {
  m_controls.erase(std::remove(m_controls.begin(), m_controls.end(), control), m_controls.end());
}

}  // namespace Logic::BK
