// The planning mode's command lines along the bottom: one row per soldier of the current squad with the
// orders he will carry out, the running one first. Dragging an order onto another soldier's order links the
// two (the rules start linked orders together); dropping it onto his own row dissolves his link. Linked
// orders are tinted with their link line's colour and pushed to one column in every row.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/ui/CUIDragDropContainer.h"
#include "engine/ui/CUIDragDropItem.h"
#include "engine/ui/CUITemplatesVisitor.h"
#include "engine/ui/CUIWindow.h"
#include "engine/ui/CUIWindowButtonElement.h"
#include "game/client/interface/elements/CElementTable.h"
#include "game/logic/tactical/CPlayerCommand.h"

class CDspTexture;
class CUIWindowImageView;

namespace Logic::BK {
class CCommandLinks;
class CPlayerControl;
struct CPlayerSquad;
}  // namespace Logic::BK

namespace Client::Interface {

class CDesktop;
class CPlayerCommandLine;
class CPlayerCommandLineElement;
class CPortraitRenderer;

// The drag-and-drop kind tag of orders.
constexpr int32_t kCommandDragKind = ('c' << 24) | ('o' << 16) | ('m' << 8) | 'm';

// The order under the mouse during a drag. It carries the ids of the soldier and his command,
// which the target container reads on a drop, and draws the icon itself.
class CPlayerCommandLineDragDropItem : public CUIDragDropItem {
 public:
  explicit CPlayerCommandLineDragDropItem(CDesktop* desktop, CDspTexture* icons);
  void Draw(CUIDisplay& display) override;

  CDesktop* m_desktop;
  CDspTexture* m_icons;
  // The icon's cell within the icon texture, copied from the dragged element.
  CUIRect m_source{0, 0, 1, 1};
  uint32_t m_tint = 0xFFFFFFFFu;
  // Both ids stay -1 until OnDragStart fills them.
  int32_t m_soldier = -1;
  int32_t m_commandId = -1;
};

// Makes one order element both a source and a target of drags. Build sets the two ids to the order
// shown, and they are what a drop links; -1 in either means there is nothing to drag.
class CPlayerCommandLineDragDropContainer : public CUIDragDropContainer {
 public:
  // Sent to the row after each drop.
  static constexpr int32_t kDropCommand = 415;

  CPlayerCommandLineDragDropContainer() {
    m_kind = kCommandDragKind;
    m_acceptsDrops = 1;
    m_canDrag = 1;
  }
  void Attach(CDesktop* desktop, Logic::BK::CCommandLinks** links, CPlayerCommandLineElement* element,
              CPlayerCommandLine* row);

  // Accepts without looking; Drop itself checks the item's type and the ids.
  bool CanDrop(CUIDragDropItem*) override { return true; }
  bool Drop(CUIDragDropItem* item, CUIDragDropContainer* source) override;
  bool CanDrag() override { return m_soldier != -1 && m_commandId != -1; }
  bool IsLocked(CUIControls&) override { return false; }
  CUIDragDropItem* CreateDragItem() override;
  bool OnDragStart(CUIDragDropItem* item) override;
  void OnDragEnded() override;
  // A finished drop has to clear the element's dragged look just as an abandoned drag does.
  void OnDropped() override { OnDragEnded(); }

  // Forgets the order but keeps the pointers from Attach, so the container can be filled again.
  void Empty() {
    m_soldier = -1;
    m_commandId = -1;
  }

  CDesktop* m_desktop = nullptr;
  Logic::BK::CCommandLinks** m_links = nullptr;  // the window's, which the HUD may change
  CPlayerCommandLineElement* m_element = nullptr;
  CPlayerCommandLine* m_row = nullptr;
  int32_t m_soldier = -1;
  int32_t m_commandId = -1;
};

// One order icon in a row. The row sets its state from outside: SetCommand gives it the order,
// UpdateLinks the link mark and tint, SetSelected the colour, and Draw puts them together.
class CPlayerCommandLineElement : public CUIWindowButtonElement {
 public:
  static constexpr int16_t kSize = 32;

  CPlayerCommandLineElement(CDesktop* desktop, const CUIRect& rect, int32_t command, int32_t index,
                            CDspTexture* icons);

  void SetCommand(const Logic::BK::CPlayerCommand& order);
  bool Update(CUIControls& input, float seconds) override;
  void Draw(CUIDisplay& display) override;

  CDesktop* m_desktop;
  CDspTexture* m_icons;
  CUIRect m_iconSource{0, 0, 1, 1};
  CUITextColor m_linkTint;
  bool m_selected = false;
  bool m_dragged = false;
  bool m_linked = false;
  int32_t m_repeat = 1;  // 0 endless
  int32_t m_type = Logic::BK::CMD_NONE;
  float m_elapsed = 0.0f;
  // Held by value, so it lives exactly as long as the element that points to it.
  CPlayerCommandLineDragDropContainer m_container;
};

// One soldier's row. Its eight elements are made once and reused. After Build come UpdateLinks,
// which compares the orders shown with the soldier's link, and Arrange, which needs the linked
// element found there.
class CPlayerCommandLine : public CUIWindow, public CUITemplatesVisitor {
 public:
  static constexpr int32_t kTemplate = 54;
  static constexpr int kElements = 8;
  // Offset of the first element from the row's left edge, and the distance from one element to the
  // next.
  static constexpr int16_t kFirstX = 74, kStep = 36;
  enum EEntry : uint32_t { kName = 0, kCancel, kRemoveAll, kEntries };

  CPlayerCommandLine(const CUIRect& rect, CDesktop* desktop, Logic::BK::CCommandLinks** links, int row,
                     int32_t command, CPortraitRenderer* portrait);
  ~CPlayerCommandLine() override;

  void OnElementCreated(const std::string& name, CUIWindowElement* element) override;
  void OnButtonConfigured(const std::string& name, CUIWindowButtonElement* button) override;
  CUIWindowElement* CreateImageButton(const std::string& name, const CUIRect& rect, CUIStyle* style,
                                      int32_t command) override;

  void SetSelected(bool selected);
  void Clear();
  void Build(const Logic::BK::CPlayerControl& control);
  // The links may be null, which leaves every element unlinked.
  void UpdateLinks(int32_t characterId, const Logic::BK::CCommandLinks* links);
  // The column is an element index, not a pixel position; it has no effect on a row without a
  // linked element.
  void Arrange(int column);

  int GetRow() const { return m_row; }
  int GetLinkedElement() const { return m_linkedElement; }
  int GetLinkLine() const { return m_linkLine; }
  bool IsSelected() const { return m_isSelected; }
  CPlayerCommandLineElement* GetElement(int e) const {
    return e >= 0 && e < kElements ? m_elements[size_t(e)] : nullptr;
  }
  CUIWindowElement* GetEntry(uint32_t n) const { return m_table.GetWindow(n); }
  CUIWindowButtonElement* GetPortraitButton() const { return m_portraitButton; }
  CUIWindowImageView* GetHighlight() const { return m_highlight; }
  // The elements shown, in order.
  int GetShownCount() const;

 private:
  CDesktop* m_owner;
  // The address of the window's pointer, not a copy, so the row follows SetLinks.
  Logic::BK::CCommandLinks** m_links;
  int m_row;
  CPortraitRenderer* m_portrait;
  CElementTable m_table;
  CUIWindowButtonElement* m_portraitButton = nullptr;
  std::array<CPlayerCommandLineElement*, kElements> m_elements{};
  CUIWindowImageView* m_highlight = nullptr;
  // Index of the element showing the linked order, or -1.
  int m_linkedElement = -1;
  // The soldier's link line, or -1; it also picks the link colour.
  int m_linkLine = -1;
  bool m_isSelected = false;
};

// Owns the squad's view: six rows stacked below the squad name. It keeps no copy of the orders and
// takes them from the squad passed to Refresh.
class CPlayerCommandLines : public CUIWindow, public CUITemplatesVisitor {
 public:
  static constexpr int32_t kTemplate = 142;
  static constexpr int kRows = 6;
  static constexpr int32_t kRowCommand = 403;
  enum EEntry : uint32_t { kSquad = 0, kRemoveAll, kBackground, kEntries };

  // links: the level's command links, may be null; portraits: the HUD's six (any may be null).
  CPlayerCommandLines(CDesktop* desktop, const CUIRect& rect, Logic::BK::CCommandLinks* links,
                      CPortraitRenderer* const* portraits = nullptr);
  ~CPlayerCommandLines() override;

  void OnElementCreated(const std::string& name, CUIWindowElement* element) override;

  // Changes nothing on screen by itself; the next Refresh reads the new links.
  void SetLinks(Logic::BK::CCommandLinks* links) { m_links = links; }
  Logic::BK::CCommandLinks* GetLinks() const { return m_links; }
  // The squad may be null, which clears every row. A change of squad forces a rebuild even when
  // rebuild is false.
  void Refresh(bool rebuild, Logic::BK::CPlayerSquad* squad, Logic::BK::CPlayerControl* current);
  int GetRefreshes() const { return m_refreshes; }
  int GetRebuilds() const { return m_rebuilds; }
  CPlayerCommandLine* GetRow(int i) const { return i >= 0 && i < kRows ? m_rows[size_t(i)] : nullptr; }
  CUIWindowElement* GetEntry(uint32_t n) const { return m_table.GetWindow(n); }

 private:
  CDesktop* m_owner;
  Logic::BK::CCommandLinks* m_links;
  CElementTable m_table;
  std::array<CPlayerCommandLine*, kRows> m_rows{};
  // Kept to notice a change of squad; it is compared by address and not read through.
  Logic::BK::CPlayerSquad* m_squad = nullptr;
  int m_refreshes = 0;
  // Counts the rebuilds of the whole window, including those forced by a new squad, but not a
  // single hidden row built on its own.
  int m_rebuilds = 0;
};

}  // namespace Client::Interface
