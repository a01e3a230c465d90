/*
 * Maps the places of an item screen onto the keys of a container. Reads, takes and puts all pass
 * through Key, whose -1 stands for a missing container as well as for a key out of range, so the
 * other methods need no null test of their own.
 */
#include "game/client/interface/inventory/CPlayerItemAccessContainer.h"

#include "game/logic/strategic/CContainer.h"

namespace Client::Interface {

using Logic::BK::CContainer;
using Logic::BK::CItemDescription;
using Logic::BK::CItemStack;

// The database is read from the container only here; SetContainer leaves it as it was.
CPlayerItemAccessContainer::CPlayerItemAccessContainer(CUIWindow* desktop, uint32_t tag,
                                                       CContainer* container)
    : CPlayerItemAccess(desktop, tag, container ? container->GetDatabase() : nullptr),
      m_container(container) {}

int32_t CPlayerItemAccessContainer::Key(int32_t index) const {
  // Added in 64 bits so that a large index cannot wrap. Index 5 on a page starting at 40 gives key
  // 45.
  const int64_t key = int64_t(index) + m_baseIndex;
  return m_container && key >= 0 && key < CContainer::kMaxKeys ? int32_t(key) : -1;
}

const CItemDescription* CPlayerItemAccessContainer::GetItemDescription(int32_t, int32_t index) {
  const int32_t key = Key(index);
  return key < 0 ? nullptr : m_container->GetItemAt(key);
}

const CItemStack* CPlayerItemAccessContainer::GetStack(int32_t, int32_t index) {
  const int32_t key = Key(index);
  if (key < 0) return nullptr;
  auto it = m_container->GetSlots().find(key);
  return it == m_container->GetSlots().end() ? nullptr : &it->second;
}

void CPlayerItemAccessContainer::TakeStack(CItemStack& out, int32_t, int32_t index) {
  out = CItemStack{};
  const int32_t key = Key(index);
  if (key >= 0 && !m_container->TakeSlot(key, out)) out = CItemStack{};
}

// An occupied key is no obstacle, since MoveItemStack empties the place before it puts anything
// there.
bool CPlayerItemAccessContainer::CanStore(int32_t, int32_t index, const CItemStack&) {
  return Key(index) >= 0;
}

bool CPlayerItemAccessContainer::PutStack(int32_t, int32_t index, const CItemStack& stack) {
  const int32_t key = Key(index);
  if (key < 0) return false;
  m_container->SetSlot(key, stack);
  return true;
}

}  // namespace Client::Interface
