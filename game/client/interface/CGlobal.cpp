/*
 * Shows the campaign's clock, money and mail state in a small panel built from a template. The
 * constructor instantiates the template, OnElementCreated binds the created elements by name, and
 * Update then writes to them by index. Update reads everything from the world anew on every call.
 */
#include "game/client/interface/CGlobal.h"

#include "engine/ui/UIFormat.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/CUITemplatesLookup.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldCommunication.h"
#include "game/logic/strategic/CWorldFinances.h"

namespace Client::Interface {

namespace {

// The order fixes the indices used in Update: 0 day, 1 time, 3 laptop, 4 day or night icon, 5
// money. Reordering the names would send values to the wrong elements.
const char* const kGlobalNames[] = {"GLOB_CurrentDayNumber", "GLOB_CurrentTime", "GLOB_Options",
                                    "GLOB_Laptop",           "GLOB_DaytimeView", "GLOB_Balance"};
constexpr int32_t kGlobalTemplate = 14;
constexpr int32_t kNightImage = 387, kDayImage = 386, kMailImage = 448, kLaptopImage = 102;

}  // namespace

CGlobal::CGlobal(CDesktop* desktop)
    : CUIWindow(0, 0, 262, 36, 0),
      CUITemplatesVisitor(desktop),
      m_owner(desktop),
      m_elements(kGlobalNames, 6) {
  // The first Update with a world shows the balance at once; later ones let the counter step
  // towards it.
  m_money.jump = true;
  if (desktop != nullptr && desktop->GetTemplates() != nullptr)
    desktop->GetTemplates()->Instantiate(kGlobalTemplate, *this, this, 20);
}

CGlobal::~CGlobal() = default;

void CGlobal::OnElementCreated(const std::string& name, CUIWindowElement* element) {
  m_elements.BindByName(name, element);
}

void CGlobal::Update(Logic::BK::CSystem* rules) {
  Logic::BK::CWorld* world = rules ? rules->GetWorld() : nullptr;
  if (world == nullptr) return;
  const uint32_t seconds = world->seconds;
  // 100000 seconds give day 1 and, on the next line, 03:46.
  m_elements.SetTextNarrow(0, FormatText200("%u", seconds / 86400u));
  m_elements.SetTextNarrow(1, FormatText200("%2.2u:%2.2u", seconds / 3600u % 24u, seconds / 60u % 60u));
  m_money.target = world->GetFinances().GetMoney();
  if (m_money.jump) m_money.shown = m_money.target;
  m_money.jump = false;
  m_money.Step();
  m_elements.SetTextNumber(5, m_money.shown);
  const bool tutorial = rules->IsTutorial();
  m_elements.SetEnabled(3, !tutorial);
  const CUITemplates* templates = m_owner ? m_owner->GetTemplates() : nullptr;
  if (templates == nullptr) return;
  const uint32_t hour = GetHourOfDay(seconds);
  // Night runs from 23:00 to 05:59.
  if (const CUIStyleImage* image =
          CUITemplatesLookup::GetImage(hour < 6 || hour >= 23 ? kNightImage : kDayImage, *templates))
    m_elements.SetImage(4, image->texture, image->source);
  // In the tutorial the laptop is disabled, so unread mail is not announced there.
  const bool mail = !tutorial && world->GetMail().HasUnreadMail();
  if (const CUIStyleImage* image = CUITemplatesLookup::GetImage(mail ? kMailImage : kLaptopImage, *templates))
    m_elements.SetImage(3, image->texture, image->source);
}

}  // namespace Client::Interface
