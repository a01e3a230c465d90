/*
 * Builds the bar of one squad member from a UI template and refreshes it from the character's
 * state. The constructor runs the template with the bar itself as visitor; the creation callbacks
 * choose the widget class by element name and keep pointers to the ones needed later. Update then
 * writes texts, bars, portrait and hand slots through those pointers, which stay null for elements
 * the template lacks, hence the null checks. Visibility and noise are remembered between calls so
 * that they glide, health and name so that a loss can flash. Tooltips also pass through here,
 * because hovering the toggle button may change the pointer's shape.
 */
#include "game/client/interface/combat/CPlayerQuickbar.h"

#include <strings.h>
#include <algorithm>

#include "engine/ui/CUITemplates.h"
#include "engine/ui/CUIWindowElement.h"
#include "engine/ui/CUIWindowImageButton.h"
#include "engine/ui/CUIWindowImageView.h"
#include "engine/ui/UIFormat.h"
#include "game/client/CCursor.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/CInterfaceStore.h"
#include "game/client/interface/CUITemplatesLookup.h"
#include "game/client/interface/elements/CBarButton.h"
#include "game/client/interface/elements/CPortraitImageButton.h"
#include "game/client/interface/elements/CPortraitRenderer.h"
#include "game/client/interface/inventory/CPlayerInventorySlot.h"
#include "game/game/tactical/CPlayerControlMouse.h"
#include "game/game/tactical/EMouseAction.h"
#include "game/logic/data/CCharacterDefinition.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldCharacterInventory.h"
#include "game/logic/tactical/CPlayerSquadManager.h"

namespace Client::Interface {

namespace {

// Same order as EEntry, since the enum values index the table built from these names.
const char* const kQuickbarNames[CPlayerQuickbar::kEntries] = {"PQUICK_Visibility", "PQUICK_Loudness",
                                                               "PQUICK_Name", "PQUICK_Slot"};
// Runs parallel to kHandPlaces: name n stands for the button showing inventory place
// kHandPlaces[n], so both must be reordered together.
const char* const kHandNames[CPlayerQuickbar::kHandSlots] = {"PQUICK_Slot1", "PQUICK_Slot2", "PQUICK_Ammo"};
// The selection frame.
constexpr int32_t kSelectionImage = 73, kSelectionColour = 16;
constexpr uint8_t kSelectionLayer = 15;
// Help texts: the portrait's, then the hand slots' (item, ammunition, weapon, knife).
constexpr int32_t kPortraitText = 9, kItemText = 14, kAmmoText = 15, kWeaponText = 16, kKnifeText = 17;
// The commands whose keys the hand slots name in their tooltips: those that arm them (132 the weapon, 133
// the item) and reloading.
constexpr int32_t kWeaponHotkey = 132, kItemHotkey = 133, kAmmoHotkey = 128;
// Laid over the weapon while a jam is being cleared and over the ammunition during a reload.
constexpr int32_t kBusyImage = 460;
constexpr int32_t kQuickbarKnifeClass = 3;
// The skill each item sub-kind asks for, as a skill number 0..4.
constexpr int32_t kItemSkill[7] = {0, 1, 1, 1, 1, 4, 4};
// Added to a skill number to get the index for GetEffectiveValue, so skills 0..4 read values 5..9.
constexpr int32_t kFirstSkill = 5;
// The side of the HUD's portrait targets.
constexpr int16_t kPortraitPixels = 168;

bool SameName(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

}  // namespace

// Works on whole numbers, one step per call. From 0 towards 50 the first step is 50 / 10 = 5, the
// next 45 / 10 = 4, giving 9.
int32_t EaseTowards(int32_t shown, int32_t target) {
  const int32_t difference = target - shown;
  if (difference == 0) return shown;
  int32_t step = difference / 10;
  // Integer division gives 0 for differences below 10 either way, which would stop the value short
  // of its target; 47 towards 50 therefore goes on by 1 to 48.
  if (step == 0) step = difference > 0 ? 1 : -1;
  return shown + step;
}

CPlayerQuickbar::CPlayerQuickbar(CDesktop* desktop, const CUIRect& rect, int slot,
                                 CPortraitRenderer* portrait)
    : CUIWindow(rect.left, rect.top, rect.right, rect.bottom, 0),
      CUITemplatesVisitor(desktop),
      CPlayerBasicInfo(desktop),
      m_slot(slot),
      m_owner(desktop),
      m_portrait(portrait),
      m_elements(kQuickbarNames, kEntries) {
  const CUITemplates* templates = desktop ? desktop->GetTemplates() : nullptr;
  // The callbacks run inside this call and already read m_slot and m_owner, so those are set in
  // the initialiser list. The widget pointers have their null defaults by then, and what the
  // callbacks store survives.
  if (templates != nullptr) templates->Instantiate(kTemplate, *this, this, 0);
  // Slots count from 0 but are shown from 1.
  m_elements.SetTextNarrow(kSlot, FormatText200("%d", slot + 1));
  m_selection = new CUIWindowImageView(rect, desktop ? desktop->GetStyleByName("Small") : nullptr);
  m_selection->m_layer = kSelectionLayer;
  if (templates != nullptr) {
    if (const CUIStyleImage* image = CUITemplatesLookup::GetImage(kSelectionImage, *templates)) {
      m_selection->m_image = image->texture;
      m_selection->m_imageSource = image->source;
    }
    m_selection->m_imageColour = CUITemplatesLookup::GetTextColor(kSelectionColour, *templates);
  }
  m_selection->Show(false);
  AddChild(m_selection);
  if (m_portraitButton != nullptr) {
    m_portraitButton->m_parameter = slot;
    // The face is rendered larger than the button shows it.
    m_portraitButton->m_elementFlags |= kUIElementStretchImage;
    // Drawn last, over the frame and the bars.
    RemoveChild(m_portraitButton);
    AddChild(m_portraitButton);
  }
}

CPlayerQuickbar::~CPlayerQuickbar() = default;

void CPlayerQuickbar::OnElementCreated(const std::string& name, CUIWindowElement* element) {
  BindStatusIcon(name, element);
  m_elements.BindByName(name, element);
}

void CPlayerQuickbar::OnButtonConfigured(const std::string& name, CUIWindowButtonElement* button) {
  if (SameName(name, "PQUICK_Toggle")) {
    // ShowToolTip compares this parameter with m_slot to recognise the bar's own toggle button.
    button->m_parameter = m_slot;
    // A right click gives the member to the order the current soldier has waiting (trade, heal, repair).
    button->SetFlags(button->GetFlags() | kUISecondaryEnabled);
    m_toggle = button;
  }
  if (m_owner != nullptr) m_owner->GetStore().Register(name, button);
}

// Tries the special names first, then the bars known to CreateBar, and falls back to a plain image
// button. Each special widget is stored in its member here, which is how Update finds it later.
CUIWindowElement* CPlayerQuickbar::CreateImageButton(const std::string& name, const CUIRect& rect,
                                                     CUIStyle* style, int32_t command) {
  if (SameName(name, "PQUICK_Portrait")) {
    m_portraitButton = new CPortraitImageButton(style, m_owner, rect, command);
    return m_portraitButton;
  }
  for (int n = 0; n < kHandSlots; ++n) {
    if (!SameName(name, kHandNames[n])) continue;
    m_hands[n] = new CPlayerInventorySlot(style, this, kHandPlaces[n], rect, m_slot, false);
    m_hands[n]->m_command = command;
    m_hands[n]->SetDesktop(m_owner);
    return m_hands[n];
  }
  if (SameName(name, "PQUICK_Visibility") || SameName(name, "PQUICK_Loudness")) {
    CBarButton* bar = new CBarButton(style, m_owner, rect, command);
    bar->SetRange(kBarRange);
    // Starts empty; Update changes only the first value and keeps the range.
    bar->SetValues(0, kBarRange, kBarRange);
    (SameName(name, "PQUICK_Visibility") ? m_visibilityBar : m_noiseBar) = bar;
    return bar;
  }
  if (CBarButton* bar = CreateBar(name, rect, style, command)) return bar;
  return new CUIWindowImageButton(rect, style, command);
}

void CPlayerQuickbar::ShowToolTip(const std::u16string& text, int32_t command, int32_t parameter) {
  // Over the toggle button the pointer shows what a right click would give this member: the current
  // soldier's waiting trade, care or repair.
  Logic::BK::CPlayerControl* current = m_mouse ? m_mouse->GetCurrentSoldier() : nullptr;
  Logic::BK::CPlayerSquad* squad = m_mouse ? m_mouse->GetCurrentSquad() : nullptr;
  // The squad may have fewer members than there are bars, so the slot is checked before it is used
  // as an index.
  if (m_toggle != nullptr && command == m_toggle->m_command && parameter == m_slot && current != nullptr &&
      squad != nullptr && size_t(m_slot) < squad->members.GetCount()) {
    const Logic::BK::CPlayerControl* own = squad->members.GetAt(size_t(m_slot));
    int32_t shape = -1;
    switch (m_mouse->GetActionMode()) {
      case Game::BK::Trade:
        // A soldier can't trade with himself, while healing and repairing keep their pointer over
        // his own bar.
        if (own != current) shape = Game::BK::CPlayerControlMouse::kCursorTrade;
        break;
      case Game::BK::Heal:
        shape = Game::BK::CPlayerControlMouse::kCursorHeal;
        break;
      case Game::BK::Repair:
        shape = Game::BK::CPlayerControlMouse::kCursorRepair;
        break;
      default:
        break;
    }
    Game::BK::CCursor* cursor = m_owner ? m_owner->GetCursor() : nullptr;
    // The shape can be read only from the client's cursor class. It is set when it differs, or
    // when the cursor is of another class and can't be asked.
    const auto* shown = dynamic_cast<const Client::CCursor*>(cursor);
    if (shape >= 0 && cursor != nullptr && (shown == nullptr || shown->m_shape != shape))
      cursor->SetShape(shape);
  }
  CUIWindow::ShowToolTip(text, command, parameter);
}

void CPlayerQuickbar::ShowSelection(bool shown) {
  if (m_selection != nullptr) m_selection->Show(shown);
}

bool CPlayerQuickbar::IsSelectionShown() const { return m_selection != nullptr && m_selection->IsVisible(); }

void CPlayerQuickbar::UpdateHandSlots(const Logic::BK::CWorldCharacter& c, bool reloading, bool clearingJam) {
  const Logic::BK::CCharacterDefinition& definition = c.GetDefinition();
  const std::u16string portraitTip =
      m_owner ? FormatWideText200(m_owner->GetText(kTextHelp, kPortraitText), Wide(definition.name))
              : std::u16string();
  if (m_portraitButton != nullptr) m_portraitButton->m_toolTip = portraitTip;
  // Carried from the weapon to the ammunition slot, which works because kHandPlaces lists place 0
  // before 8. A weapon with a clip of 30 gives the ammunition a count limit of 30; a knife or an
  // empty hand leaves it at -1.
  int32_t capacity = -1;
  for (int n = 0; n < kHandSlots; ++n) {
    CPlayerInventorySlot* button = m_hands[n];
    if (button == nullptr) continue;
    button->m_parameter = m_slot;
    const Logic::BK::CItemStack& stack = c.inventory.GetSlotStack(kHandPlaces[n], 0);
    const Logic::BK::CItemDescription* d =
        stack.IsEmpty() ? nullptr : c.inventory.GetItemInSlot(kHandPlaces[n], 0);
    // Covers an empty stack as well as an item without a description.
    if (d == nullptr) {
      button->Clear();
      continue;
    }
    button->SetItem(stack, d);
    int32_t text = -1, hotkey = kUINoKey;
    if (kHandPlaces[n] == 0 && d->GetKind() == Logic::BK::ITEM_KIND_WEAPON) {
      if (d->GetWeapon().weaponClass == kQuickbarKnifeClass) {
        button->m_overlayImage = -1;
        text = kKnifeText;
      } else {
        capacity = d->GetWeapon().clipSize;
        button->m_overlayImage = clearingJam ? kBusyImage : -1;
        text = kWeaponText;
      }
      hotkey = kWeaponHotkey;
    } else if (kHandPlaces[n] == 8) {
      button->m_countLimit = capacity;
      button->m_overlayImage = reloading ? kBusyImage : -1;
      text = kAmmoText;
      hotkey = kAmmoHotkey;
    }
    // Deliberately not part of the chain above: an object of this kind gets the item text and key
    // in whichever slot it lies, replacing those chosen by place.
    if (d->GetKind() == Logic::BK::ITEM_KIND_ITEM) {
      const int32_t subKind = d->GetItem().itemKind;
      // Sub-kinds outside the table fall back to skill 0. Sub-kind 5 maps to skill 4, so effective
      // value 9 is compared with the requirement; equal is enough.
      const int32_t skill = subKind >= 0 && subKind < 7 ? kItemSkill[subKind] : 0;
      button->m_usable = c.GetEffectiveValue(kFirstSkill + skill) >= d->GetItem().requirement;
      text = kItemText;
      hotkey = kItemHotkey;
    }
    // Skipping here leaves the button's tooltip as it stands.
    if (text < 0 || portraitTip.empty() || m_owner == nullptr) continue;
    std::u16string tip =
        FormatWideText200(m_owner->GetText(kTextHelp, text), m_owner->GetText(kTextEquipment, d->GetId()));
    if (const int32_t key = m_owner->GetHotkeyOfCommand(hotkey); key != kUINoKey)
      m_owner->GetKeyName(key, tip);
    button->m_toolTip = tip;
  }
}

void CPlayerQuickbar::Update(const Logic::BK::CWorldCharacter& c, float visibility, float noise,
                             bool reloading, bool clearingJam) {
  const bool dead = (c.flags & Logic::BK::CHARFLAG_DEAD) != 0;
  // A dying member's bar is disabled like a dead one's, but only death greys the portrait further
  // down.
  SetEnabled(!dead && (c.flags & Logic::BK::CHARFLAG_DYING) == 0, true);
  m_elements.SetTextNarrow(kName, c.name);
  UpdateHandSlots(c, reloading, clearingJam);

  // Fractions become whole percent by truncation, so 0.259 shows as 25.
  m_visibilityTarget = int32_t(visibility * 100.0f);
  m_noiseTarget = std::clamp(int32_t(noise * 100.0f), 0, kBarRange);
  // The first update jumps straight to the target instead of climbing from 0. The flags are
  // cleared once per bar, so a later change of character glides from the old values.
  m_visibility = m_visibilityFirst ? m_visibilityTarget : EaseTowards(m_visibility, m_visibilityTarget);
  m_noise = m_noiseFirst ? m_noiseTarget : EaseTowards(m_noise, m_noiseTarget);
  m_visibilityFirst = m_noiseFirst = false;
  m_elements.SetTextInt(kVisibility, m_visibility);
  m_elements.SetTextInt(kLoudness, m_noise);
  if (m_noiseBar != nullptr) m_noiseBar->SetValues(m_noise, kBarRange, kBarRange);
  if (m_visibilityBar != nullptr) m_visibilityBar->SetValues(m_visibility, kBarRange, kBarRange);

  CPlayerBasicInfo::Update(c);
  // Keeps the status icons enabled even for a dead or dying member, so it has to follow the
  // SetEnabled at the top.
  for (CUIWindowElement* icon : m_status)
    if (icon != nullptr) icon->SetEnabled(true, true);

  if (m_portraitButton != nullptr) {
    // A dead member keeps the last face that was set, greyed below.
    if (!dead && m_portrait != nullptr && m_portrait->GetTexture() != nullptr) {
      m_portraitButton->m_image = m_portrait->GetTexture();
      m_portraitButton->m_imageSource = CUIRect{0, 0, kPortraitPixels, kPortraitPixels};
    }
    m_portraitButton->m_greyed = dead ? 1.0f : 0.0f;
  }
  const int32_t health = RoundToInt(c.health);
  // Flashes only when the rounded health fell under an unchanged name, so giving the bar to a
  // weaker member doesn't look like a hit. The initial -1 keeps the first update from flashing.
  if (health < m_lastHealth && c.name == m_lastName && m_portraitButton != nullptr)
    m_portraitButton->m_flash = kFlashSeconds;
  // Stored after the comparison, which needs the previous values.
  m_lastHealth = health;
  m_lastName = c.name;
}

// With toggle unset, button n keeps its state and is only reported. An n outside 0..2 releases all
// three and answers false. Calling it twice with n = 0 and toggle set on a released button answers
// true, then false.
bool CPlayerQuickbar::ToggleHandSlot(int n, bool toggle) {
  for (int k = 0; k < kHandSlots; ++k) {
    if (m_hands[k] == nullptr) continue;
    if (k == n) {
      if (toggle) m_hands[k]->SetPressed(!m_hands[k]->IsPressed());
    } else {
      m_hands[k]->SetPressed(false);
    }
  }
  return n >= 0 && n < kHandSlots && m_hands[n] != nullptr && m_hands[n]->IsPressed();
}

void CPlayerQuickbar::ReleaseHandSlots() {
  for (CPlayerInventorySlot* hand : m_hands)
    if (hand != nullptr) hand->SetPressed(false);
}

}  // namespace Client::Interface
