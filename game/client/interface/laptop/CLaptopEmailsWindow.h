// The laptop's mail: the player's mails 25 to a page, newest first, and the reader that shows one whole.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "game/client/interface/laptop/LaptopPage.h"

namespace Logic::BK {
struct SMail;
}

namespace Client::Interface {

// One row of the list: sender, subject, day and the read or unread icon; its button opens the mail.
class CLaptopEmailHeaderWindow : public CLaptopPage {
 public:
  enum { kSender, kSubject, kDay, kIcon };
  static constexpr int32_t kUnreadImage = 449, kReadImage = 450;

  CLaptopEmailHeaderWindow(CDesktop* desktop, const CUIRect& rect);
  void OnButtonConfigured(const std::string& name, CUIWindowButtonElement* button) override;
  void SetIcon(bool read);

  CUIWindowButtonElement* GetButton() const { return m_button; }
  int32_t GetSerial() const;

 private:
  CUIWindowButtonElement* m_button = nullptr;
};

// The reader of one mail.
class CLaptopEmailPopupWindow : public CLaptopPage {
 public:
  enum { kSender, kSubject, kDay, kText };

  CLaptopEmailPopupWindow(CDesktop* desktop, const CUIRect& rect);
  void SetMail(int32_t mailId, const std::u16string& subject, uint32_t seconds, const std::u16string& body);
};

class CLaptopEmailsWindow : public CLaptopPage {
 public:
  static constexpr int kRows = 25;
  static constexpr int32_t kCommandOpen = 3007, kCommandClose = 3008, kCommandDelete = 3016;
  // Mail texts: sender, subject and body follow the mail id by these.
  static constexpr int32_t kSenderText = 4, kSubjectText = 105, kBodyText = 206;

  CLaptopEmailsWindow(CDesktop* desktop, const CUIRect& rect);

  CUIWindowElement* CreateImageButton(const std::string& name, const CUIRect& rect, CUIStyle* style,
                                      int32_t command) override;
  void OnElementCreated(const std::string& name, CUIWindowElement* element) override;
  void OnButtonConfigured(const std::string& name, CUIWindowButtonElement* button) override;
  void OnShow(bool shown) override;
  bool OnCommand(bool secondary, int32_t command, int32_t parameter) override;
  void RebuildList();

  CLaptopEmailHeaderWindow* GetRow(int i) const { return i >= 0 && i < kRows ? m_rows[i] : nullptr; }
  CLaptopEmailPopupWindow* GetPopup() const { return m_popup; }
  CLaptopScroller& GetScroller() { return m_scroller; }
  int32_t GetOpenSerial() const { return m_open; }

 private:
  void OpenMail(int32_t serial);
  void ClosePopup();
  void FillArguments(const Logic::BK::SMail& mail);
  std::u16string Expand(int32_t id);

  CLaptopEmailHeaderWindow* m_rows[kRows] = {};
  CLaptopEmailPopupWindow* m_popup = nullptr;
  int32_t m_open = -1;
  CLaptopScroller m_scroller;
  std::map<uint32_t, std::u16string> m_arguments;
};

}  // namespace Client::Interface
