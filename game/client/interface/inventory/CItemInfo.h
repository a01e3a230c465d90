// The item information panel of the inventory, trade, looting and militia screens and of the laptop
// shop: for the stack under the pointer its picture, name, description, weight and the values of its
// kind, fading in and out. The owners create the panel's elements and bind them to its table.
#pragma once

#include "game/client/interface/elements/CElementTable.h"
#include "game/logic/strategic/CItemStack.h"

namespace Logic::BK {
class CConfigDatabase;
}

namespace Client::Interface {

class CDesktop;

class CItemInfo {
 public:
  enum : uint32_t {
    kBackground = 0,
    kPicture = 4,
    kName = 6,
    kDesc = 7,
    kRange = 8,
    kRangeAlt = 10,
    kWeight = 12,
    kQuality = 14,
    kAmmo = 16,
    kMagazine = 18,
    kBurst = 20,
    kDamage = 22,
    kAccuracy = 24,
    kFireRate = 26,
    kEntries = 28,
  };

  explicit CItemInfo(CDesktop* desktop);

  // An unknown item or an empty stack hides every entry.
  void SetItem(const Logic::BK::CConfigDatabase& database, const Logic::BK::CItemStack& stack,
               bool showAtOnce);
  void UpdateFade(float seconds, float maximumAlpha);
  // Value n and its title n + 1.
  void ShowRow(uint32_t n, bool show);

  CElementTable& GetElements() { return m_elements; }
  bool m_closing = false;
  float GetFade() const { return m_fade; }
  void ResetFade() { m_fade = 0.0f; }

 private:
  void SetTitle(uint32_t row, int32_t text);

  CDesktop* m_desktop;
  CElementTable m_elements;
  float m_fade = 0.0f;
};

}  // namespace Client::Interface
