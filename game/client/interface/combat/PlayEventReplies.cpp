/*
 * Answers a character's queued events with voice lines and makes the portrait talk along. Each
 * event is looked up in a fixed reply table, the line goes to a player callback, and the returned
 * length ends up in the voice record and, if positive, in the portrait. The overload taking a
 * participant supplies its event list and a callback bound to the record's audio.
 */
#include "game/client/interface/combat/PlayEventReplies.h"

#include "game/client/interface/elements/CPortraitRenderer.h"
#include "game/game/tactical/CAudio.h"
#include "game/game/tactical/CPlayer.h"
#include "game/logic/data/CCharacterDefinition.h"
#include "game/logic/strategic/CCharacterEventQueue.h"
#include "game/logic/strategic/CWorldCharacter.h"

namespace Client::Interface {

namespace {

// The events whose value picks which recording of the line plays.
bool ValuePicksRecording(int32_t event) { return event >= 67 && event <= 70; }

}  // namespace

const std::vector<SEventReply>& GetEventReplies() {
  static const std::vector<SEventReply> kReplies = {
      {6, 9, 9},   {0, 8, 6},   {8, 8, 2},    {7, 9, 3},   {10, 9, 5},  {9, 9, 4},   {1, 8, 13},
      {2, 8, 15},  {5, 8, 16},  {45, 7, 14},  {3, 8, 1},   {17, 9, 10}, {18, 6, 11}, {19, 7, 12},
      {43, 8, 17}, {42, 8, 18}, {20, 8, 19},  {54, 6, 38}, {55, 8, 39}, {56, 8, 40}, {57, 6, 41},
      {58, 6, 42}, {59, 8, 43}, {60, 10, 44}, {61, 8, 45}, {62, 8, 46}, {64, 7, 47}, {65, 9, 48},
      {66, 8, 49}, {67, 8, 50}, {68, 7, 51},  {69, 8, 52}, {70, 8, 53}, {71, 7, 54}, {72, 7, 55},
  };
  return kReplies;
}

const SEventReply* FindEventReply(int32_t event) {
  for (const SEventReply& row : GetEventReplies())
    if (row.event == event) return &row;
  return nullptr;
}

void PlayEventReplies(const Logic::BK::CWorldCharacter& character, CVoiceRecord& record,
                      const std::vector<Logic::BK::CCharacterEvent>& events, const VoiceLinePlayer& play) {
  if (character.flags & (Logic::BK::CHARFLAG_DYING | Logic::BK::CHARFLAG_DEAD)) return;
  const int32_t voice = character.GetDefinition().values[Logic::BK::CHARVAL_VOICE_TYPE];
  for (const Logic::BK::CCharacterEvent& event : events) {
    const SEventReply* row = FindEventReply(event.type);
    if (row == nullptr) continue;
    const int32_t pick = ValuePicksRecording(event.type) ? event.value : -1;
    // The record is overwritten per answered event, so after several it describes the last one. An
    // empty callback counts as nothing played.
    record.seconds = play ? play(voice, row->line, pick) : -1.0f;
    record.speechKind = row->speechKind;
    // The portrait talks for as long as the line lasts.
    if (record.portrait != nullptr && record.seconds > 0.0f) {
      record.portrait->requestedKind = row->speechKind;
      record.portrait->requestSeconds = record.seconds;
    }
  }
}

void PlayEventReplies(const Logic::BK::CWorldCharacter& character, CVoiceRecord& record,
                      Game::BK::CPlayer& participant) {
  Game::BK::CAudio* audio = record.audio;
  // Captures the audio pointer by value; without audio each line reports -1 and the portrait stays
  // as it is.
  const VoiceLinePlayer play = [audio](int32_t voice, int32_t line, int32_t pick) {
    return audio ? audio->PlayVoice(voice, line, pick) : -1.0f;
  };
  PlayEventReplies(character, record, participant.GetCharacterEvents(), play);
}

}  // namespace Client::Interface
