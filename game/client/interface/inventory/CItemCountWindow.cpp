/*
 * Lets the player pick a number between 0 and the size of a stack. The constructor builds the
 * elements from a template, which calls back to bind them and to create the slot; Open then loads
 * a stack and its source, and OnCommand moves the count. The owner reads the result with GetCount
 * when the OK command reaches it.
 */
#include "game/client/interface/inventory/CItemCountWindow.h"

#include <strings.h>

#include <algorithm>

#include "engine/ui/CUIWindowImageButton.h"
#include "engine/ui/CUIWindowImageView.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/inventory/CPlayerInventorySlot.h"
#include "game/logic/data/CConfigDatabase.h"

namespace Client::Interface {

namespace {

// The position of a name is its index in m_elements: ShowCount writes to entry 0, so SPLIT_Count
// must stay first.
const char* const kCountNames[] = {"SPLIT_Count", "SPLIT_Inv",  "SPLIT_Title", "SPLIT_Dec",
                                   "SPLIT_Inc",   "SPLIT_None", "SPLIT_All",   "SPLIT_OK"};
constexpr int32_t kCountTemplate = 166;
constexpr int32_t kSplitSlotKind = 10;

}  // namespace

CItemCountWindow::CItemCountWindow(CDesktop* desktop, const CUIRect& rect)
    : CUIWindow(rect.left, rect.top, rect.right, rect.bottom, 0),
      CUITemplatesVisitor(desktop),
      m_owner(desktop),
      m_elements(kCountNames, 8) {
  auto* background = new CUIWindowImageView(
      rect, desktop ? desktop->GetStyleByName("Background_Overlapping_Inactive") : nullptr);
  // One layer below the template's elements, which are made at 81.
  background->m_layer = 80;
  AddChild(background);
  if (desktop != nullptr && desktop->GetTemplates() != nullptr)
    desktop->GetTemplates()->Instantiate(kCountTemplate, *this, this, 81);
  // Escape, Enter, Numpad-Add and Numpad-Subtract, on release and without a sound.
  const std::pair<int32_t, int32_t> keys[] = {{48, kCancel}, {56, kOk}, {94, kIncrease}, {95, kDecrease}};
  for (const auto& [key, command] : keys) {
    CUIHotkey hotkey;
    hotkey.keyCode = key;
    hotkey.command = command;
    hotkey.fireOnPress = false;
    hotkey.sound = -1;
    AddHotkey(hotkey);
  }
}

CItemCountWindow::~CItemCountWindow() = default;

void CItemCountWindow::OnElementCreated(const std::string& name, CUIWindowElement* element) {
  m_elements.BindByName(name, element);
}

CUIWindowElement* CItemCountWindow::CreateImageButton(const std::string& name, const CUIRect& rect,
                                                      CUIStyle* style, int32_t command) {
  // This one element becomes an inventory slot that shows the stack; its template command is
  // dropped. The name is compared without regard to case.
  if (strcasecmp(name.c_str(), "SPLIT_Inv") == 0) {
    m_slot = new CPlayerInventorySlot(style, this, kSplitSlotKind, rect, -1, false);
    return m_slot;
  }
  return new CUIWindowImageButton(rect, style, command);
}

void CItemCountWindow::ShowCount() { m_elements.SetTextInt(0, m_count); }

void CItemCountWindow::Open(int32_t sourceKind, int32_t sourceIndex, const Logic::BK::CItemStack& stack,
                            const Logic::BK::CConfigDatabase* database) {
  // Leaves before anything is changed, so an earlier source and count survive.
  if (stack.id == -1) return;
  m_sourceKind = sourceKind;
  m_sourceIndex = sourceIndex;
  if (m_slot != nullptr) m_slot->SetItem(stack, database ? database->FindItemDescription(stack.id) : nullptr);
  m_maximum = std::max<int32_t>(stack.count, 0);
  // Half, rounded down: a stack of 7 starts at 3, a single item at 0. A negative stack count was
  // raised to 0 above.
  m_count = m_maximum / 2;
  SetEnabled(true, true);
  Show(true);
  ShowCount();
}

bool CItemCountWindow::OnCommand(bool secondary, int32_t command, int32_t parameter) {
  switch (command) {
    case kIncrease:
      if (m_count < m_maximum) ++m_count;
      break;
    case kDecrease:
      if (m_count > 0) --m_count;
      break;
    case kIncreaseTen:
      // Steps of ten stop at the limits: 95 of 100 goes to 100, and 4 goes down to 0.
      if (m_count < m_maximum) m_count = std::min(m_count + 10, m_maximum);
      break;
    case kDecreaseTen:
      if (m_count >= 1) m_count = std::max(m_count - 10, 0);
      break;
    case kNone:
      m_count = 0;
      break;
    case kAll:
      m_count = m_maximum;
      break;
    default:
      // OK and cancel also come here, since this window only keeps the count and does not act on
      // it.
      return CUIWindow::OnCommand(secondary, command, parameter);
  }
  ShowCount();
  return true;
}

}  // namespace Client::Interface
