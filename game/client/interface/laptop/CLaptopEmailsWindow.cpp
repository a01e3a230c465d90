/*
 * Lists the player's mails in 25 reusable row windows and opens one at a time in a popup above
 * them. RebuildList refills the rows from the world's inbox at the scroller's position, and a
 * row's button carries the mail's id back through OnCommand to OpenMail. Mail state drives the
 * display: 0 is unread, 1 is read and 2 is deleted, which hides the mail from the list. Texts are
 * looked up by mail type plus an offset and expanded with arguments that FillArguments must have
 * set first.
 */
#include "game/client/interface/laptop/CLaptopEmailsWindow.h"

#include "code_shared/base/CBaseString.h"
#include "engine/ui/CUITemplates.h"
#include "engine/ui/CUIWindowButtonElement.h"
#include "engine/ui/UIFormat.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/CUITemplatesLookup.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldCommunication.h"
#include "platform/win32/WinMessageBox.h"

namespace Client::Interface {

namespace {
const char* const kHeaderNames[] = {"EMAIL_Header_Sender", "EMAIL_Header_Subject", "EMAIL_Header_Day",
                                    "EMAIL_Header_Icon"};
const char* const kPopupNames[] = {"EMAIL_Popup_Sender", "EMAIL_Popup_Subject", "EMAIL_Popup_Day",
                                   "EMAIL_Popup_Text"};
constexpr int32_t kPageTemplate = 17, kPopupTemplate = 18, kHeaderTemplate = 19;
constexpr int kPopupLayer = 65;
}  // namespace

CLaptopEmailHeaderWindow::CLaptopEmailHeaderWindow(CDesktop* desktop, const CUIRect& rect)
    : CLaptopPage(desktop, rect, kPageFlags, kHeaderNames, 4) {
  Build(kHeaderTemplate);
}

void CLaptopEmailHeaderWindow::OnButtonConfigured(const std::string& name, CUIWindowButtonElement* button) {
  CLaptopPage::OnButtonConfigured(name, button);
  if (name == "EMAIL_Header_Button") m_button = button;
}

// The row keeps no mail id of its own. It lives in the button's parameter, written by RebuildList,
// and -1 means the template gave no button.
int32_t CLaptopEmailHeaderWindow::GetSerial() const {
  return m_button != nullptr ? m_button->m_parameter : -1;
}

// When the templates or the image cannot be found, the icon keeps what it showed before.
void CLaptopEmailHeaderWindow::SetIcon(bool read) {
  const CUITemplates* templates = m_gameDesktop != nullptr ? m_gameDesktop->GetTemplates() : nullptr;
  const CUIStyleImage* image =
      templates != nullptr ? CUITemplatesLookup::GetImage(read ? kReadImage : kUnreadImage, *templates)
                           : nullptr;
  if (image != nullptr) m_table.SetImage(kIcon, image->texture, image->source);
}

CLaptopEmailPopupWindow::CLaptopEmailPopupWindow(CDesktop* desktop, const CUIRect& rect)
    : CLaptopPage(desktop, rect, kPageFlags, kPopupNames, 4) {
  Build(kPopupTemplate, kPopupLayer);
  if (CUIWindowElement* text = m_table.GetWindow(kText)) text->m_vertical = 1;
}

// Despite its name, mailId takes the mail's type, which selects the texts, and not the serial that
// identifies one mail. Type 10 gives sender text 14, and the caller has already expanded subject
// 115 and body 216. The offsets lie 101 apart, so types from 0 to 100 keep the three ranges from
// overlapping.
void CLaptopEmailPopupWindow::SetMail(int32_t mailId, const std::u16string& subject, uint32_t seconds,
                                      const std::u16string& body) {
  m_table.SetText(kSender, Text(kTextMail, mailId + CLaptopEmailsWindow::kSenderText));
  m_table.SetText(kSubject, subject);
  m_table.SetText(kDay, FormatLaptopDay(seconds));
  m_table.SetText(kText, body);
}

CLaptopEmailsWindow::CLaptopEmailsWindow(CDesktop* desktop, const CUIRect& rect)
    : CLaptopPage(desktop, rect, kPageFlags, nullptr, 0), m_scroller(this) {
  Build(kPageTemplate);
  for (int i = 0; i < kRows; ++i) {
    // Rows are 24 high at a pitch of 25, which leaves a gap of one: row 0 spans -290 to -266 and
    // row 24 spans 310 to 334.
    m_rows[i] = new CLaptopEmailHeaderWindow(desktop, AtCentre(-275, -290 + 25 * i, 485, -266 + 25 * i));
    AddChild(m_rows[i]);
    m_rows[i]->Show(false);
  }
  m_popup = new CLaptopEmailPopupWindow(desktop, AtCentre(-275, -320, 485, 448));
  AddChild(m_popup);
  m_popup->Show(false);
}

CUIWindowElement* CLaptopEmailsWindow::CreateImageButton(const std::string& name, const CUIRect& rect,
                                                         CUIStyle* style, int32_t command) {
  // The scroller gets the first chance to build its own selector. A null result means the element
  // is not one of its parts, and the page makes an ordinary button.
  if (CUIWindowElement* selector = m_scroller.CreateSelector(name, rect, style, command)) return selector;
  return CLaptopPage::CreateImageButton(name, rect, style, command);
}

void CLaptopEmailsWindow::OnElementCreated(const std::string& name, CUIWindowElement* element) {
  CLaptopPage::OnElementCreated(name, element);
  m_scroller.Bind(name, element);
}

void CLaptopEmailsWindow::OnButtonConfigured(const std::string& name, CUIWindowButtonElement* button) {
  CLaptopPage::OnButtonConfigured(name, button);
  m_scroller.BindButton(name, button);
}

void CLaptopEmailsWindow::OnShow(bool shown) {
  CLaptopPage::OnShow(shown);
  if (!shown) return;
  // Undoes the disabling done by OpenMail, in case the page was left while a mail was open.
  SetEnabled(true, true);
  // One position first: the scroller stands on the newest mails.
  m_scroller.SetCount(1);
  RebuildList();
  m_popup->Show(false);
}

bool CLaptopEmailsWindow::OnCommand(bool, int32_t command, int32_t parameter) {
  if (m_scroller.OnCommand(command, parameter)) {
    RebuildList();
    return true;
  }
  switch (command) {
    case kCommandOpen:
      OpenMail(parameter);
      break;
    case kCommandClose:
      ClosePopup();
      break;
    case kCommandDelete: {
      Logic::BK::CWorld* world = World();
      // Deleting only marks the mail, and the rebuild inside ClosePopup then drops it from the
      // rows. The mark must come first, because ClosePopup resets m_open to -1.
      if (Logic::BK::SMail* mail = world != nullptr ? world->GetMail().FindMail(m_open) : nullptr)
        mail->state = 2;
      ClosePopup();
      break;
    }
    default:
      break;
  }
  // The page keeps every command to itself.
  return true;
}

// Refills the argument map shared with Expand: 0 is the mail's own text and 1 its value in
// decimal. Copying the value character by character is enough, as it holds just digits and perhaps
// a minus sign.
void CLaptopEmailsWindow::FillArguments(const Logic::BK::SMail& mail) {
  m_arguments.clear();
  m_arguments[0] = mail.text;
  const std::string value = FormatText200("%d", mail.value);
  m_arguments[1] = std::u16string(value.begin(), value.end());
}

// Uses whatever arguments were set last, so call FillArguments for the same mail beforehand or the
// text shows another mail's values.
std::u16string CLaptopEmailsWindow::Expand(int32_t id) {
  std::u16string out;
  FormatText(Text(kTextMail, id), m_arguments, out);
  return out;
}

void CLaptopEmailsWindow::RebuildList() {
  std::vector<const Logic::BK::SMail*> listed;
  if (Logic::BK::CWorld* world = World())
    for (const Logic::BK::SMail& mail : world->GetMail().GetMails())
      if (mail.state != 2) listed.push_back(&mail);
  const int64_t n = int64_t(listed.size());
  // Rounds up, and an empty inbox still counts as one page. With 60 mails this is (60 + 24) / 25 =
  // 3.
  const int32_t pages = int32_t(n == 0 ? 1 : (n + kRows - 1) / kRows);
  m_scroller.SetCount(pages);
  // Read after SetCount, so that it is the position the scroller holds for the new number of
  // pages.
  const int64_t k = m_scroller.GetPosition();
  int row = 0;
  // Newest first: the page at position k starts from the end of the list.
  for (int64_t index = n - kRows * k - 1; index >= 0 && index >= n - kRows * k - kRows && row < kRows;
       --index) {
    const Logic::BK::SMail& mail = *listed[size_t(index)];
    CLaptopEmailHeaderWindow* header = m_rows[row++];
    FillArguments(mail);
    header->GetTable().SetText(CLaptopEmailHeaderWindow::kSender, Text(kTextMail, mail.type + kSenderText));
    header->GetTable().SetText(CLaptopEmailHeaderWindow::kSubject, Expand(mail.type + kSubjectText));
    header->GetTable().SetText(CLaptopEmailHeaderWindow::kDay, FormatLaptopDay(mail.date));
    if (CUIWindowButtonElement* button = header->GetButton()) button->m_parameter = mail.id;
    header->SetIcon(mail.state != 0);
    header->Show(true);
  }
  for (; row < kRows; ++row) m_rows[row]->Show(false);
}

void CLaptopEmailsWindow::OpenMail(int32_t serial) {
  Logic::BK::CWorld* world = World();
  Logic::BK::SMail* mail = world != nullptr ? world->GetMail().FindMail(serial) : nullptr;
  if (mail == nullptr) {
    // A serial no mail has: the reader stays closed rather than show the last mail as this one.
    Win32::OutputDebugStringA(FormatText200("mail %d is not in the inbox\n", serial).c_str());
    ClosePopup();
    return;
  }
  m_open = serial;
  SetEnabled(false, true);
  mail->state = 1;
  // Must precede both Expand calls on the next line, which read these arguments.
  FillArguments(*mail);
  m_popup->SetMail(mail->type, Expand(mail->type + kSubjectText), mail->date, Expand(mail->type + kBodyText));
  // Updates the icon in place without a rebuild. Hidden rows are skipped because they may still
  // carry the id of a mail they showed earlier.
  for (CLaptopEmailHeaderWindow* row : m_rows)
    if (row->IsVisible() && row->GetSerial() == serial) row->SetIcon(true);
  m_popup->Show(true);
  // The page was disabled above to block the list behind the popup, so the popup is enabled again
  // to take input itself.
  m_popup->SetEnabled(true, true);
}

void CLaptopEmailsWindow::ClosePopup() {
  SetEnabled(true, true);
  m_popup->Show(false);
  m_open = -1;
  RebuildList();
}

}  // namespace Client::Interface
