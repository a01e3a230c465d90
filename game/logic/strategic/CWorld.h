// The strategic campaign: the clock, the world map with its locations, troops, battles, the strategic AI,
// quests, mail, finances, the world characters and the traders. The rules root owns one per game.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "code_shared/base/CMatVector2.h"
#include "game/logic/ai/CAIOrder.h"
#include "game/logic/strategic/CFileObject.h"
#include "game/logic/strategic/CWorldClock.h"

class CBaseRandom;

namespace Logic::BK {

class CAIArmyController;
class CConfigDatabase;
class CNetwork;
class CSpatialGrid;
class CWorldAI;
class CWorldCharacter;
class CWorldCommunication;
class CWorldEventLog;
class CWorldFinances;
class CWorldMap;
class CWorldObject;
class CWorldObjectCombat;
class CWorldObjectSquad;
class CWorldQuestManager;
class CWorldTrader;
class CWorldTroopManager;
struct CGameOptions;
struct CPerceptionConfig;
struct SContentPair;

// A sector the player is about to enter, and the battle or squad that brings him there.
struct SPendingEntry {
  CMatVector2 position;
  CWorldObject* target = nullptr;
};

// One group of characters that appears in the level of the pending entry.
struct SEntryGroup {
  std::vector<std::string> names;  // an empty name stands for a generic character
  int32_t side = 0;
  CMatVector2 position;  // where on the map the group comes from
  CAIOrder order;
  std::vector<CMatVector2> route;  // a travelling squad's world route
};

// A seed from the process's clock, for draws that need not repeat between runs (a run that must repeat
// fixes it through Win32::SetRepeatableSeed).
uint32_t ProcessClockSeed();

class CWorld : public CFileObject {
 public:
  static constexpr uint32_t kNewWorldClock = 54000;  // 15:00 of day 0
  static constexpr uint32_t kMaxCompression = 64;
  // The clock stops at the largest second it can count.
  static constexpr uint32_t kMaxClock = 0xFFFFFFFFu;
  // One call runs at most one game day: at the highest compression at least 11 real seconds of frame time.
  static constexpr uint32_t kMaxSecondsPerAdvance = 86400;

  // With a stream the world is read from it; without, every character definition of side 0 or 4 gets its
  // character.
  CWorld(int32_t mode, CGameOptions& options, CConfigDatabase& config, const CPerceptionConfig* perception,
         CBaseRandom& random, CNetwork& network, CBaseStreamIn* in);
  ~CWorld() override;
  CWorld(const CWorld&) = delete;
  CWorld& operator=(const CWorld&) = delete;

  bool Load(CBaseStreamIn& in, uint16_t version) override;
  bool Save(CBaseStreamOut& out) override;

  // The clock (CWorldClock.cpp): frame time in real seconds to game seconds, with the periodic work.
  void Advance(float dt);
  // Called once for every periodic block the clock runs, in the order it runs them.
  void SetBlockObserver(std::function<void(EClockBlock)> observer) { m_blockObserver = std::move(observer); }

  // Characters and traders.
  CWorldCharacter* CreateCharacter(const std::string& definitionName, int32_t id);
  CWorldCharacter* FindCharacter(const std::string& name) const;
  CWorldCharacter* FindCharacterById(int32_t id) const;
  CWorldTrader* FindTrader(const std::string& name) const;
  CWorldCharacter* GetOrCreateCharacter(const std::string& name, int32_t side, bool generic);
  // A level files its markers under lower-cased names: the world's or the configuration's spelling of a
  // character name that matches without regard to case (characters first, then definitions), or the name
  // itself when one has it exactly or none matches.
  std::string ResolveCharacterName(const std::string& levelName) const;
  CWorldCharacter* CreateGenericCharacter(const std::string& definitionName);
  int32_t GetCharacterLevel(const std::string& name) const;
  void PurgeCharacters();

  // Hiring. False, with nothing booked, when the money does not cover the fee.
  bool HireMercenary(int32_t fee, CWorldCharacter& character);
  // False when the character is already one of the player's mercenaries. squadIndex names the wished
  // squad and receives the one actually used.
  bool HireCharacter(CWorldCharacter& character, int32_t& squadIndex);

  // Only at a location of side 0: the character joins (leaves) its garrison and becomes militia (neutral).
  bool JoinLocationDefenders(int32_t locationId, CWorldCharacter& character);
  bool LeaveLocationDefenders(int32_t locationId, CWorldCharacter& character);

  // Time compression.
  void TogglePause();
  uint32_t IncreaseCompression();
  uint32_t DecreaseCompression();

  // Queries.
  int32_t GetDailyIncome() const;
  bool HasPlayerBase() const;
  bool IsOpeningPhase() const;
  int32_t CountLostMercenaries() const;
  int32_t GetControlPercentage() const;
  // The campaign is lost once no mercenary serves and none can be hired any more.
  bool IsGameLost() const;
  // The campaign is won once every main quest is done: handed in (state 1) when it names a character to
  // report to, else met. Without any main quest it is never won.
  bool AreMainQuestsCompleted() const;
  void SetPendingEntry(const CMatVector2& position);
  // A hostile location known to the player, or a known hostile squad within 80, at the point.
  bool IsPointThreatened(float x, float z) const;

  // Encounters (CWorldEncounters.cpp): the grid, what the watchers see, battles and the sector entry.
  static int32_t GetGridKey(int32_t kind, int32_t id) { return (kind << 28) | id; }
  void RebuildGrid();
  void UpdatePerception();
  void CheckEncounters();
  // Starts a battle of the squad against the opponent (location, squad or battle), or joins one.
  void StartBattle(CWorldObjectSquad& squad, CWorldObject& opponent);
  void UpdateBattles();
  void FindPendingEntry();
  std::vector<SEntryGroup> CollectEntryGroups() const;
  float GetMapSize() const { return mode == 1 ? 1503.0f : 2880.0f; }
  // Where the opening gathers the mercenaries.
  CMatVector2 GetStartPoint() const {
    return mode == 1 ? CMatVector2{223.0f, 701.0f} : CMatVector2{2031.0f, 471.0f};
  }

  // New-game set-ups.
  void SetupStandardStart();
  void SetupContentStart(const SContentPair& content);
  void SetupTutorialStart();
  // The opening phase is over: half a day passes and every mercenary gathers at the start point.
  void EndOpening();

  // kind 0 location by id, 1 mercenary by number, 2 player squad by index, 3 computer-controlled squad by
  // index, 4 battle by id; null otherwise.
  CWorldObject* FindWorldObject(int32_t kind, int32_t id) const;

  CWorldMap& GetWorldMap() { return *m_worldMap; }
  CWorldTroopManager& GetTroops() { return *m_troops; }
  CWorldAI& GetWorldAI() { return *m_worldAI; }
  CSpatialGrid& GetGrid() { return *m_grid; }
  CWorldEventLog& GetEventLog() { return *m_eventLog; }
  CWorldQuestManager& GetQuests() { return *m_quests; }
  CWorldCommunication& GetMail() { return *m_mail; }
  CWorldFinances& GetFinances() { return *m_finances; }
  const CWorldFinances& GetFinances() const { return *m_finances; }
  const std::vector<std::unique_ptr<CWorldCharacter>>& GetCharacters() const { return m_characters; }
  const std::vector<std::unique_ptr<CWorldTrader>>& GetTraders() const { return m_traders; }
  std::vector<std::unique_ptr<CWorldObjectCombat>>& GetBattles() { return m_battles; }
  const SPendingEntry* GetPendingEntry() const { return m_pendingEntry.get(); }
  CConfigDatabase& GetConfig() { return m_config; }
  CGameOptions& GetOptions() { return m_options; }
  CBaseRandom& GetRandom() { return m_random; }

  // The state the interface and the clock read and change directly.
  const int32_t mode;
  uint32_t seconds = kNewWorldClock;
  uint32_t compression = 1;  // 0 paused, otherwise 1, 2, 4 .. 64
  uint32_t savedCompression = 0;
  float fraction = 0.0f;
  bool openingOver = false;
  int32_t idCounter = 0;
  uint32_t moveCounter = 0;

 private:
  void ClearContents();
  std::unique_ptr<CWorldTroopManager> MakeTroops();
  // The introduction mails of a start are there already read.
  void AddReadMail(int32_t type, uint32_t date);
  // The whole seconds of the fraction the clock runs now; the fraction keeps the rest of a second.
  static uint32_t TakeWholeSeconds(float& fraction, uint32_t seconds);
  void Notify(EClockBlock block) {
    if (m_blockObserver) m_blockObserver(block);
  }
  // After a load: each location's garrison is the loaded squad that holds it, or none.
  void RebuildGarrisons();
  // A saved participant: kind 3 names a computer-controlled squad, any other kind a player squad. Unknown
  // squads and repeats are left out.
  void JoinLoadedBattle(CWorldObjectCombat& battle, bool attacker, int32_t kind, int32_t index);
  void RefreshPerception(CWorldObject& observer);
  CWorldObjectCombat* FindBattleOf(const CWorldObject& squad) const;
  void RunDay();
  void RunHour();
  void RunMinute();
  void RunTraders(bool day);
  void MoveSquads();

  CNetwork& m_network;
  CGameOptions& m_options;
  CConfigDatabase& m_config;
  const CPerceptionConfig* m_perception;
  CBaseRandom& m_random;
  std::unique_ptr<CWorldMap> m_worldMap;
  std::unique_ptr<CWorldTroopManager> m_troops;
  std::unique_ptr<CWorldAI> m_worldAI;
  std::unique_ptr<CSpatialGrid> m_grid;
  std::unique_ptr<CWorldEventLog> m_eventLog;
  std::unique_ptr<CWorldQuestManager> m_quests;
  std::unique_ptr<CWorldCommunication> m_mail;
  std::unique_ptr<CWorldFinances> m_finances;
  std::vector<std::unique_ptr<CWorldCharacter>> m_characters;
  std::vector<std::unique_ptr<CWorldTrader>> m_traders;
  std::vector<std::unique_ptr<CWorldObjectCombat>> m_battles;
  std::unique_ptr<SPendingEntry> m_pendingEntry;
  std::function<void(EClockBlock)> m_blockObserver;
};

}  // namespace Logic::BK
