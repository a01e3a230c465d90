/*
 * Fills a table of text and picture elements with the values of one item stack and fades them.
 * SetItem first shows every entry, then hides or reuses rows by the kind of item, so the same row
 * can carry a different value and title for each kind. UpdateFade is to be called with the elapsed
 * time; it moves the m_fade that SetItem and the public m_closing flag steer, and applies it as
 * alpha to all elements.
 */
#include "game/client/interface/inventory/CItemInfo.h"

#include <algorithm>

#include "engine/ui/UIFormat.h"
#include "game/client/interface/CDesktop.h"
#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/data/CItemDescription.h"

namespace Client::Interface {

namespace {

// The order must match the enum in the class. From ID_Range on, each value is followed by its
// title, which is why ShowRow and SetTitle use n + 1.
const char* const kInfoNames[CItemInfo::kEntries] = {
    "ID_Background", "ID_FrameLeft",      "ID_FrameRight", "ID_Picture_Background",
    "ID_Picture",    "ID_Frame",          "ID_Name",       "ID_Desc",
    "ID_Range",      "ID_Range_Title",    "ID_RangeAlt",   "ID_Range_TitleAlt",
    "ID_Weight",     "ID_Weight_Title",   "ID_Quality",    "ID_Quality_Title",
    "ID_Ammo",       "ID_Ammo_Title",     "ID_Magazine",   "ID_Magazine_Title",
    "ID_Burst",      "ID_Burst_Title",    "ID_Damage",     "ID_Damage_Title",
    "ID_Accuracy",   "ID_Accuracy_Title", "ID_FireRate",   "ID_FireRate_Title"};

// Items by kind: charges (0) or a range (1) in their second row.
constexpr int kItemSecondRow[7] = {0, 1, 1, 0, 1, 0, 0};

}  // namespace

CItemInfo::CItemInfo(CDesktop* desktop) : m_desktop(desktop), m_elements(kInfoNames, kEntries) {}

void CItemInfo::ShowRow(uint32_t n, bool show) {
  m_elements.Show(n, show);
  m_elements.Show(n + 1, show);
}

void CItemInfo::SetTitle(uint32_t row, int32_t text) {
  if (m_desktop != nullptr) m_elements.SetText(row + 1, m_desktop->GetText(kTextMain, text));
}

void CItemInfo::SetItem(const Logic::BK::CConfigDatabase& database, const Logic::BK::CItemStack& stack,
                        bool showAtOnce) {
  const Logic::BK::CItemDescription* d = stack.id == -1 ? nullptr : database.FindItemDescription(stack.id);
  // A new stack cancels a running fade-out, so the next UpdateFade raises the alpha again.
  m_closing = false;
  if (d == nullptr) {
    m_elements.ShowAll(false);
    return;
  }
  const int32_t grams = Logic::BK::GetItemStackWeight(database, stack);
  const double kg = grams / 1000.0;
  // Below one kilogram the weight is shown in whole grams: 500 g gives "500 gr", 1250 g gives
  // "1.25 kg".
  if (kg < 1.0)
    m_elements.SetTextNarrow(kWeight, FormatText200("%d gr", int(kg * 1000.0)));
  else
    m_elements.SetTextNarrow(kWeight, FormatText200("%3.2f kg", kg));
  if (m_desktop != nullptr) {
    m_elements.SetText(kName, m_desktop->GetText(kTextEquipment, d->GetId()));
    // Descriptions lie 10001 after the names in the same text table: item 12 has its name at 12
    // and its description at 10013.
    m_elements.SetText(kDesc, m_desktop->GetText(kTextEquipment, d->GetId() + 10001));
  }
  // Everything is shown here, so rows of a previous item's kind need no undoing; the code below
  // hides what does not apply.
  m_elements.ShowAll(true);
  if (showAtOnce) {
    m_fade = 1.0f;
    m_elements.SetAlphaAll(1.0f);
  }
  if (m_desktop != nullptr) {
    const Logic::BK::SItemRect& r = d->GetPictureRect();
    m_elements.SetImage(
        kPicture,
        m_desktop->FindTexture(FormatText200("ui_equipment_pictures_%d", int(d->GetPictureIndex()))),
        CUIRect{r.x0, r.y0, r.x1, r.y1});
  }
  ShowRow(kRangeAlt, false);
  const int32_t kind = d->GetKind();
  // Name, description, picture and weight stay for all kinds. The other kinds switch back on the
  // rows they reuse.
  if (kind != Logic::BK::ITEM_KIND_WEAPON)
    for (uint32_t row : {kMagazine, kQuality, kAmmo, kRange, kAccuracy, kFireRate, kBurst, kDamage})
      ShowRow(row, false);
  switch (kind) {
    case Logic::BK::ITEM_KIND_WEAPON: {
      const Logic::BK::SWeaponData& w = d->GetWeapon();
      m_elements.SetTextNarrow(kRange, FormatText200("%3.2f m", double(w.bestRange)));
      if (m_desktop != nullptr)
        m_elements.SetText(kAmmo, m_desktop->GetText(kTextEquipment, w.caliber + 20002));
      m_elements.SetTextNarrow(kMagazine, FormatText200("%d", w.clipSize));
      m_elements.SetTextNarrow(kDamage, FormatText200("%d", w.damage));
      // A spread of 0 gives 100 %, 45 gives 0 %, and 9 gives (1 - 9 / 45) * 100 = 80 %.
      m_elements.SetTextNarrow(kAccuracy, FormatText200("%3.2f %%", (1.0 - double(w.spread) / 45.0) * 100.0));
      m_elements.SetTextNarrow(kFireRate, FormatText200("%d RPM", w.rpm));
      m_elements.SetTextNarrow(kBurst, w.burst >= 1 ? FormatText200("x %d", w.burst) : std::string("-"));
      // Both numbers are stored in tenths: condition 87 and quality 90 show as "8.70 (9)".
      m_elements.SetTextNarrow(kQuality, FormatText200("%3.2f (%d)", stack.condition / 10.0, w.quality / 10));
      SetTitle(kQuality, 855);
      SetTitle(kAmmo, 837);
      SetTitle(kRange, 839);
      SetTitle(kDamage, 841);
      SetTitle(kAccuracy, 843);
      SetTitle(kFireRate, 842);
      break;
    }
    case Logic::BK::ITEM_KIND_AMMUNITION: {
      const float factor = d->GetAmmunition().armorFactor;
      ShowRow(kQuality, true);
      SetTitle(kQuality, 840);
      // The reciprocal of the factor in percent: 0.5 shows 200 %, 2.0 shows 50 %. A factor of 0 or
      // less shows 100 % and avoids the division.
      m_elements.SetTextNarrow(kQuality, FormatText200("%d %%", factor > 0.0f ? int(100.0f / factor) : 100));
      break;
    }
    case Logic::BK::ITEM_KIND_CLOTHING: {
      const Logic::BK::SClothingData& c = d->GetClothing();
      m_elements.SetTextNarrow(kQuality, FormatText200("%d (%d)", stack.condition / 10, 10));
      SetTitle(kQuality, 855);
      SetTitle(kAmmo, 844);
      // Armor scaled by condition, with full armor at 100: armor 40 at condition 50 shows "20.00
      // (40)".
      m_elements.SetTextNarrow(
          kAmmo, FormatText200("%3.2f (%d)", double(c.armor) * stack.condition / 100.0, c.armor));
      SetTitle(kRange, 847);
      SetTitle(kDamage, 848);
      SetTitle(kAccuracy, 845);
      SetTitle(kFireRate, 846);
      // Clothing borrows the range, damage, accuracy and fire rate rows for its four camouflage
      // values; the titles set above match that order.
      m_elements.SetTextNarrow(kRange, FormatText200("%d %%", c.camoWoods));
      m_elements.SetTextNarrow(kDamage, FormatText200("%d %%", c.camoDesert));
      m_elements.SetTextNarrow(kAccuracy, FormatText200("%d %%", c.camoNight));
      m_elements.SetTextNarrow(kFireRate, FormatText200("%d %%", c.camoUrban));
      for (uint32_t row : {kQuality, kAmmo, kRange, kDamage, kAccuracy, kFireRate}) ShowRow(row, true);
      break;
    }
    case Logic::BK::ITEM_KIND_ITEM: {
      const Logic::BK::SItemData& item = d->GetItem();
      ShowRow(kQuality, true);
      SetTitle(kQuality, 858);
      m_elements.SetTextNarrow(kQuality, FormatText200("%d", item.efficiency));
      ShowRow(kAmmo, true);
      // Kinds past the table have no second row.
      const int subKind = item.itemKind;
      if (subKind < 0 || subKind >= 7) {
        ShowRow(kAmmo, false);
      } else if (kItemSecondRow[subKind] == 0) {
        SetTitle(kAmmo, 856);
        m_elements.SetTextNarrow(kAmmo, FormatText200("%d (%d)", stack.charges, item.charges));
      } else {
        SetTitle(kAmmo, 839);
        // The range is stored in tenths of a metre: 25 shows "2.50 m".
        m_elements.SetTextNarrow(kAmmo, FormatText200("%3.2f m", double(item.range) * 0.1));
      }
      break;
    }
    case Logic::BK::ITEM_KIND_WEAPON_ATTACHMENT: {
      const Logic::BK::SWeaponAttachmentData& a = d->GetWeaponAttachment();
      uint32_t row = kQuality;
      const std::pair<int32_t, int32_t> values[] = {{a.accuracy, 853}, {a.silencing, 851}, {a.aimTime, 854}};
      for (const auto& [value, title] : values) {
        // Values below 1 take no row, so the rest move up: with accuracy 0, silencing 5 and aim
        // time 3, silencing lands in the quality row and aim time in the ammunition row.
        if (value < 1) continue;
        ShowRow(row, true);
        SetTitle(row, title);
        m_elements.SetTextNarrow(row, FormatText200("%d", value));
        row += 2;
      }
      break;
    }
    default:
      break;
  }
}

void CItemInfo::UpdateFade(float seconds, float maximumAlpha) {
  if (m_closing) {
    if (m_fade > 0.0f) {
      m_fade -= seconds;
      // Runs once, in the call in which the fade reaches zero; later calls skip it because m_fade
      // is no longer positive.
      if (m_fade <= 0.0f) m_elements.ShowAll(false);
    }
  } else if (m_fade < 3.0f) {
    // The fade climbs past 1 up to about 3, and closing takes off 1 per second. A panel open for
    // long therefore stays at full alpha for some two seconds before it visibly fades.
    m_fade += 4.0f * seconds;
  }
  // The upper limit is kept at 0 or more, because std::clamp needs its lower bound not to exceed
  // the upper.
  m_elements.SetAlphaAll(std::clamp(m_fade, 0.0f, std::max(maximumAlpha, 0.0f)));
}

}  // namespace Client::Interface
