/*
 * Shows the ground around a character as places, shifting the index by the page start and leaving
 * the takes and puts to the view. Unlike a container it can refuse a stack inside the valid range,
 * when the view has neither a matching pending take nor any ground.
 */
#include "game/client/interface/inventory/CPlayerItemAccessSector.h"

#include <cstdint>
#include <limits>

#include "game/logic/strategic/CSectorInventory.h"

namespace Client::Interface {

using Logic::BK::CItemDescription;
using Logic::BK::CItemStack;

CPlayerItemAccessSector::CPlayerItemAccessSector(CUIWindow* desktop, Logic::BK::CSectorInventory* view,
                                                 const Logic::BK::CConfigDatabase* database)
    : CPlayerItemAccess(desktop, kTagSector, database), m_view(view) {}

int32_t CPlayerItemAccessSector::Slot(int32_t index) const {
  const int64_t slot = int64_t(index) + m_baseIndex;
  // -1 also covers a missing view, which lets the callers use m_view without a test. The upper
  // bound is only that of the type; whether the slot holds anything is for the view to say.
  return m_view && slot >= 0 && slot <= std::numeric_limits<int32_t>::max() ? int32_t(slot) : -1;
}

const CItemDescription* CPlayerItemAccessSector::GetItemDescription(int32_t kind, int32_t index) {
  const CItemStack* stack = GetStack(kind, index);
  return stack ? Describe(*stack) : nullptr;
}

const CItemStack* CPlayerItemAccessSector::GetStack(int32_t, int32_t index) {
  const int32_t slot = Slot(index);
  return slot < 0 ? nullptr : m_view->GetStack(slot);
}

void CPlayerItemAccessSector::TakeStack(CItemStack& out, int32_t, int32_t index) {
  out = CItemStack{};
  const int32_t slot = Slot(index);
  // Cleared again on failure, so that the caller gets an empty stack whatever the view wrote.
  if (slot >= 0 && !m_view->TakeStack(out, slot)) out = CItemStack{};
}

bool CPlayerItemAccessSector::CanTakeFrom(int32_t, int32_t) { return m_view && m_view->IsUsable(); }

bool CPlayerItemAccessSector::CanStore(int32_t, int32_t index, const CItemStack& stack) {
  if (Slot(index) < 0) return false;
  // A stack taken from here goes back into its pending place; anything else needs ground to lie on.
  for (const auto& change : m_view->GetPending())
    if (change.stack == stack) return true;
  return m_view->GetLevel() != nullptr || m_view->GetSetting() != nullptr;
}

bool CPlayerItemAccessSector::PutStack(int32_t kind, int32_t index, const CItemStack& stack) {
  // Asked again for callers that come without MoveItemStack's check.
  if (!CanStore(kind, index, stack)) return false;
  m_view->PutStack(Slot(index), stack);
  return true;
}

}  // namespace Client::Interface
