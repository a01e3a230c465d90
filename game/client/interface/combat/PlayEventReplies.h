// Squad members answering the fight's events with their voices: each quickbar slot has a voice record that
// keeps how long its soldier speaks and in which kind of speech, and the reply table says which line an
// event calls for.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace Game::BK {
class CAudio;
class CPlayer;
}  // namespace Game::BK
namespace Logic::BK {
class CWorldCharacter;
struct CCharacterEvent;
}  // namespace Logic::BK

namespace Client::Interface {

class CPortraitRenderer;

// The speech state of a quickbar slot lives here, with the slot's portrait and the game's audio.
struct CVoiceRecord {
  CPortraitRenderer* portrait = nullptr;
  Game::BK::CAudio* audio = nullptr;
  // Seconds of the last line asked for, -1 when nothing could be played.
  float seconds = -1.0f;
  int32_t speechKind = -1;
};

struct SEventReply {
  int32_t event;
  int32_t speechKind;
  int32_t line;
};
// The table's rows in search order, without its end row.
const std::vector<SEventReply>& GetEventReplies();
// The row of an event code, null when none.
const SEventReply* FindEventReply(int32_t event);

// Plays a line of a voice set: (voice set, line, recording or -1) -> seconds, -1 when nothing plays.
using VoiceLinePlayer = std::function<float(int32_t voice, int32_t line, int32_t pick)>;

// Nothing for a dying or dead character; otherwise one line per event with a row, in list order.
void PlayEventReplies(const Logic::BK::CWorldCharacter& character, CVoiceRecord& record,
                      const std::vector<Logic::BK::CCharacterEvent>& events, const VoiceLinePlayer& play);
void PlayEventReplies(const Logic::BK::CWorldCharacter& character, CVoiceRecord& record,
                      Game::BK::CPlayer& participant);

}  // namespace Client::Interface
