/*
 * Plays queued quest changes one at a time: ShowNext takes the front entry, writes its texts into
 * the bound template elements and starts the show timer, and Update runs that timer and the fade.
 * Update moves on to the next entry only when a fade-out drops below zero, so an idle window with
 * a filled queue needs a call of ShowNext from its user to start.
 */
#include "game/client/interface/CQuestUpdateWindow.h"

#include <algorithm>

#include "game/client/interface/CDesktop.h"

namespace Client::Interface {

namespace {

// The order gives the indices ShowNext writes to: 0 name, 1 status, 2 description.
const char* const kQuestNames[] = {"QUEST_Name", "QUEST_Status", "QUEST_Desc"};
constexpr int32_t kQuestTemplate = 146;

}  // namespace

CQuestUpdateWindow::CQuestUpdateWindow(CDesktop* desktop, const CUIRect& rect)
    : CUIWindow(rect.left, rect.top, rect.right, rect.bottom, kUIInputTransparent),
      CUITemplatesVisitor(desktop),
      m_owner(desktop),
      m_elements(kQuestNames, 3) {
  if (desktop != nullptr && desktop->GetTemplates() != nullptr)
    desktop->GetTemplates()->Instantiate(kQuestTemplate, *this, this, 50);
  SetAlpha(0.0f, true);
}

CQuestUpdateWindow::~CQuestUpdateWindow() = default;

void CQuestUpdateWindow::OnElementCreated(const std::string& name, CUIWindowElement* element) {
  m_elements.BindByName(name, element);
}

void CQuestUpdateWindow::ShowNext() {
  if (m_queue.empty()) return;
  m_current = m_queue.front();
  m_queue.pop_front();
  m_showTimer = kShowSeconds;
  const int32_t id = m_current.questId;
  const int32_t state = m_current.state;
  const bool second = m_current.secondPhase != 0;
  // The second phase of an open (0) or not yet offered (4) quest has its own description.
  const int32_t offset = (state == 0 || state == 4) && second ? 2002
                         : state == 1                         ? 4004
                         : state == 2                         ? 3003
                                                              : 1001;
  // Title and description share one text table: quest 12 in state 2 takes its title from text 12
  // and its description from 12 + 3003 = 3015.
  m_elements.SetText(0, m_owner->GetText(kTextQuests, id));
  m_elements.SetText(2, m_owner->GetText(kTextQuests, id + offset));
  switch (state) {
    case 0:
      m_elements.SetText(1, m_owner->GetText(kTextMain, second ? 562 : 559));
      break;
    case 1:
      m_elements.SetText(1, m_owner->GetText(kTextMain, 560));
      break;
    case 2:
      m_elements.SetText(1, m_owner->GetText(kTextMain, 561));
      break;
    default:
      m_elements.SetText(1, u"<locked>");
      break;
  }
}

bool CQuestUpdateWindow::Update(CUIControls& input, float seconds) {
  if (m_showTimer >= 0.0f) m_showTimer -= seconds;
  if (m_showTimer < 0.0f) {
    if (m_fadeAlpha > 0.0f) {
      m_fadeAlpha -= seconds;
      // With an empty queue ShowNext changes nothing, so timer and fade both stay negative and
      // IsIdle becomes true.
      if (m_fadeAlpha < 0.0f) ShowNext();
    }
  } else if (m_fadeAlpha < 1.0f) {
    // Rises at twice the speed of the fade-out. The first notification climbs from -1, so it stays
    // invisible for half a second and is full after one.
    m_fadeAlpha += 2.0f * seconds;
  }
  SetAlpha(std::clamp(m_fadeAlpha, 0.0f, 1.0f), true);
  return CUIWindow::Update(input, seconds);
}

}  // namespace Client::Interface
