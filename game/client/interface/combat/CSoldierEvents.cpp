/*
 * Turns events of soldiers and notes of the world into speech bubbles, dialogs, item overlays and
 * log lines. OnCharacterEvent sorts an event by type; an address goes through Communicate, which
 * tries the possible conversations in a fixed order and falls back to a spoken line. The desktop's
 * single overlay is the shared state: once one is open, the later steps do nothing.
 * ReadWorldNotifications works apart from this, with a cursor into the world's log.
 */
#include "game/client/interface/combat/CSoldierEvents.h"

#include <string>

#include "engine/ui/UIFormat.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/combat/CCombatHUD.h"
#include "game/client/interface/combat/CEventLog.h"
#include "game/client/interface/dialog/CDialogWindow.h"
#include "game/client/interface/inventory/ItemOverlayEvents.h"
#include "game/game/tactical/CCombat.h"
#include "game/game/tactical/CPlayer.h"
#include "game/logic/data/CCharacterDefinition.h"
#include "game/logic/strategic/CCharacterEventQueue.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldEventLog.h"
#include "game/logic/strategic/CWorldLocations.h"
#include "game/logic/strategic/CWorldMap.h"
#include "game/logic/strategic/CWorldObjectLocation.h"
#include "game/logic/strategic/CWorldQuestManager.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CCombatItem.h"
#include "game/logic/tactical/CLevelSector.h"
#include "game/logic/tactical/CPlayer.h"

namespace Client::Interface {

namespace {

constexpr int32_t kNoteSound = 74;
constexpr int32_t kNoteText = 541, kLocationNames = 220;
constexpr size_t kNoteLength = 512;
constexpr int32_t kNoteClass = 1;

bool DyingOrDead(const Logic::BK::CWorldCharacter& c) {
  return (c.flags & (Logic::BK::CHARFLAG_DYING | Logic::BK::CHARFLAG_DEAD)) != 0;
}

}  // namespace

// Communicate asks this again before each step, since the step before may just have opened an
// overlay. Without a desktop the answer is no.
bool CSoldierEvents::OverlayOpen() const {
  return m_desktop != nullptr && m_desktop->GetOverlay() != nullptr;
}

// Silent when no line can be chosen or the character has no visual counterpart to carry the
// bubble.
void CSoldierEvents::Say(const Logic::BK::CPlayer& other, float seconds, const CCombatHUDSources& sources) {
  if (sources.rules == nullptr || sources.presentation == nullptr) return;
  std::u16string line;
  if (!m_lines.Choose(other, *sources.rules, line)) return;
  if (Game::BK::CPlayer* visual = sources.presentation->FindParticipant(other.GetId()))
    visual->GetFeedback().SetLabel(line, seconds);
}

void CSoldierEvents::OnCharacterEvent(const Logic::BK::CPlayer& soldier,
                                      const Logic::BK::CCharacterEvent& event,
                                      const CCombatHUDSources& sources) {
  Logic::BK::CCombat* level = sources.level;
  switch (event.type) {
    case Logic::BK::CHAREVENT_COMMUNICATE:
      Communicate(soldier, event.value, sources);
      break;
    // With an overlay already open the event is dropped, not kept for later.
    case Logic::BK::CHAREVENT_CONTAINER_OPENED:
    case Logic::BK::CHAREVENT_TRADE:
      // Looting a container, exchanging with a mate: the item overlays take the event.
      if (m_desktop != nullptr && level != nullptr && !OverlayOpen())
        OpenItemOverlayForEvent(*m_desktop, *level, const_cast<Logic::BK::CPlayer&>(soldier), event);
      break;
    default:
      break;
  }
}

// The order sets the priority: a running quest allows only a bubble, then come the quest dialog,
// recruiting and the item overlays, and the plain bubble is last.
void CSoldierEvents::Communicate(const Logic::BK::CPlayer& soldier, int32_t otherId,
                                 const CCombatHUDSources& sources) {
  Logic::BK::CCombat* level = sources.level;
  Logic::BK::CSystem* rules = sources.rules;
  Logic::BK::CPlayer* other = level ? level->GetPlayer(otherId) : nullptr;
  // Past this line level is known to be set, because other was found through it; the code below
  // relies on that.
  if (other == nullptr || other == &soldier || rules == nullptr) return;
  Logic::BK::CWorldCharacter& character = other->GetCharacter();
  if (!CSpeechLines::SpeaksAtAll(character.GetSide()) || DyingOrDead(character)) return;
  Logic::BK::CWorld* world = rules->GetWorld();
  const Logic::BK::CLevelSector* sector = level->GetSector();
  const Logic::BK::CWorldObjectLocation* location = nullptr;
  // Only a level that is a sector of the world has locations around it.
  if (world != nullptr && sector != nullptr && sector->GetLocation() >= 0 &&
      level->GetWorldLink() != nullptr) {
    // Locations are kept in map coordinates, so the level position is converted before the search.
    const CMatVector2 point = sector->LevelToMap(other->GetPosition());
    location = world->GetWorldMap().GetLocations().FindNearestLocation(point.x, point.y);
  }
  // A quest giver whose quest runs only answers.
  if (world != nullptr && CSpeechLines::HasRunningQuest(character.name, world->GetQuests())) {
    Say(*other, kQuestBubbleSeconds, sources);
    return;
  }
  CDialogWindow* dialog = m_desktop ? m_desktop->GetDialogOverlay() : nullptr;
  // Near a location of kind 2 no dialog or item overlay is offered and the character just speaks.
  // Without any location the conversations stay possible.
  if (location == nullptr || CSpeechLines::LocationKind(*location) != 2) {
    if (!OverlayOpen() && world != nullptr && dialog != nullptr) {
      Logic::BK::SQuestState* quest = world->GetQuests().FindQuestForName(character.name);
      if (quest != nullptr &&
          (quest->state == Logic::BK::QUEST_ACTIVE || quest->state == Logic::BK::QUEST_AVAILABLE)) {
        // The dialog is given its quest before the overlay opens, so it never appears without
        // content; recruiting below keeps the same order.
        dialog->StartQuest(character, *quest, soldier.GetId());
        m_desktop->OpenOverlay(kOverlayDialog);
      }
    }
    if (!OverlayOpen() && dialog != nullptr && (character.flags & Logic::BK::CHARFLAG_MAY_JOIN) != 0) {
      dialog->StartRecruiting(character, soldier.GetCharacter().name);
      m_desktop->OpenOverlay(kOverlayDialog);
    }
    // A trader trades, a militia post is equipped: the item overlays take the address.
    if (!OverlayOpen() && m_desktop != nullptr) {
      // Only the other's id reaches this method, so the event is rebuilt for the item overlays.
      Logic::BK::CCharacterEvent address;
      address.type = Logic::BK::CHAREVENT_COMMUNICATE;
      address.value = otherId;
      OpenItemOverlayForEvent(*m_desktop, *level, const_cast<Logic::BK::CPlayer&>(soldier), address);
    }
  }
  // Speaks only if none of the steps above opened an overlay.
  if (!OverlayOpen()) Say(*other, kBubbleSeconds, sources);
}

// m_notesRead is the index of the next unread note and is kept between calls, so a note is
// announced once.
void CSoldierEvents::ReadWorldNotifications(const Logic::BK::CWorld& world) {
  const std::vector<Logic::BK::SWorldEvent>& notes =
      const_cast<Logic::BK::CWorld&>(world).GetEventLog().GetEntries();
  // The world keeps its notes; each is read here once.
  if (&world != m_notesWorld || notes.size() < m_notesRead) {
    // On the first call for a world, or when its log is shorter than the cursor, the existing
    // notes are skipped without being announced. A log of 12 notes sets the cursor to 12, and the
    // next note added, at index 12, is the first one reported.
    m_notesWorld = &world;
    m_notesRead = notes.size();
    return;
  }
  for (; m_notesRead < notes.size(); ++m_notesRead) {
    const Logic::BK::SWorldEvent& note = notes[m_notesRead];
    // The cursor also moves past notes of other kinds, and past all notes while there is no
    // desktop, so these are not looked at again.
    if (note.kind != kTakenLocation || m_desktop == nullptr) continue;
    m_desktop->PlaySound(kNoteSound);
    // The location's name is the text at 220 plus the note's id: id 5 reads text 225. It is
    // inserted into the note text.
    const std::u16string text = FormatWideChecked(
        m_desktop->GetText(kTextMain, kNoteText),
        {SUIFormatArgument::Text(m_desktop->GetText(kTextMain, kLocationNames + note.id))}, kNoteLength);
    // The sound has already played by now, so a missing event log costs only the line.
    if (CEventLog* log = m_hud.GetEventLog()) log->AddEntry(-1, text, kNoteClass);
  }
}

}  // namespace Client::Interface
