// The mercenary agency's details page: one mercenary's texts, costs, level, attributes, skills, traits and
// starting equipment, the neighbours in the list's order and the contact that opens the hiring talk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/client/interface/laptop/CLaptopBrowserURLWindow.h"

namespace Client::Interface {

class CLaptopBrowserVMAWindow;
class CPlayerInventorySlot;

class CLaptopBrowserVMAMercDetailsWindow : public CLaptopBrowserURLWindow {
 public:
  enum {
    kName,
    kStatus,
    kStatusBackground,
    kPortrait,
    kDesc,
    kDescAdditional,
    kTotalCosts,
    kEquipmentCosts,
    kHiringCosts,
    kContactButton,
    kTrait1,
    kTrait2,
    kTrait3,
    kTooltipTrait1,
    kTooltipTrait2,
    kTooltipTrait3,
    kLevel,
    kExperience,
    kAgility,
    kDexterity,
    kStrength,
    kWisdom,
    kPerception,
    kMedical,
    kExplosives,
    kMarksmanship,
    kStealth,
    kMechanical,
    kElements
  };
  static constexpr int32_t kCommandNext = 2012, kCommandPrevious = 2013, kCommandContact = 2014;
  static constexpr int32_t kSlotKind = 10;

  struct STraitTexts {
    int32_t name, toolTip;
  };
  // The name (main context) and tooltip (help context) texts of a trait code.
  static STraitTexts GetTraitTexts(int32_t code);

  CLaptopBrowserVMAMercDetailsWindow(CDesktop* desktop, const CUIRect& rect, CLaptopBrowserVMAWindow* list);

  CUIWindowElement* CreateImageButton(const std::string& name, const CUIRect& rect, CUIStyle* style,
                                      int32_t command) override;
  void OnShow(bool shown) override;
  bool OnCommand(bool secondary, int32_t command, int32_t parameter) override;
  void SetMercenary(const std::string& name);

  const std::string& GetShownName() const { return m_name; }
  const std::vector<CPlayerInventorySlot*>& GetSlots() const { return m_slots; }

 private:
  void Contact();

  CLaptopBrowserVMAWindow* m_list;
  std::string m_name;
  std::vector<CPlayerInventorySlot*> m_slots;
};

}  // namespace Client::Interface
