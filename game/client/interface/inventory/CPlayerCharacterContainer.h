// The character sheet's ground page: the items lying around the mercenary in pages of slots, filtered by
// eight category buttons (one per item kind and one for all).
#pragma once

#include <string>

#include "engine/ui/CUITemplatesVisitor.h"
#include "engine/ui/CUIWindow.h"
#include "game/client/interface/elements/CElementTable.h"
#include "game/client/interface/inventory/CGroundItemList.h"

namespace Client::Interface {

class CPlayerCharacterContainer : public CUIWindow, public CUITemplatesVisitor, public CGroundItemList {
 public:
  static constexpr int32_t kTemplate = 150;
  static constexpr int kLayerOffset = 61;
  static constexpr int32_t kCommandCategory = 700;  // 700..707
  static constexpr int32_t kCategoryAll = 7;

  // info: the sheet's information window; callback: the sheet's drag callback (either may be null).
  CPlayerCharacterContainer(CDesktop* desktop, const Logic::BK::CConfigDatabase* database,
                            const CUIRect& rect, CItemInfo* info,
                            CPlayerInventoryDragDropContainerCallback* callback);

  // Makes template 150 in the window and gives its slots their containers; false without the template.
  bool Build();

  void Show(const Logic::BK::CWorldCharacter& character, Logic::BK::CSystem& root);
  void Show(const Logic::BK::CWorldCharacter& character, Logic::BK::CWorld* world, Logic::BK::CCombat* level);
  void SelectCategory(int32_t category);
  void PutAt(int32_t position, const Logic::BK::CItemStack& stack);
  int32_t GetCategory() const { return m_category; }
  CElementTable& GetCategories() { return m_categories; }

  bool OnCommand(bool secondary, int32_t command, int32_t parameter) override;
  void OnItemMoved(uint32_t fromTag, uint32_t toTag, const Logic::BK::CItemStack& stack) override;

  void OnElementCreated(const std::string& name, CUIWindowElement* element) override;
  void OnButtonConfigured(const std::string& name, CUIWindowButtonElement* button) override;
  CUIWindowElement* CreateImageButton(const std::string& name, const CUIRect& rect, CUIStyle* style,
                                      int32_t command) override;

 private:
  CItemInfo* m_info;
  CPlayerInventoryDragDropContainerCallback* m_callback;
  CElementTable m_categories;
  int32_t m_category = kCategoryAll;
};

}  // namespace Client::Interface
