// The root of the game rules: options, the random generator, the configuration of the selected content
// set, the strategic world, the savegame register, the army block and the tactical level while one is
// loaded. The game system creates one and steps it every frame.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "code_shared/base/CBaseRandom.h"
#include "game/logic/CNetwork.h"
#include "game/logic/CSystem.h"
#include "game/logic/ai/CArmy.h"
#include "game/logic/ai/CPerceptionConfig.h"
#include "game/logic/strategic/CGameOptions.h"
#include "game/logic/strategic/CSavegames.h"

class CBaseStreamIn;
class CBaseStreamOut;

namespace Logic::BK {

class CConfigDatabase;
class CLevelInfo;
class CPlayer;
struct CAIOrder;
struct CSpawnRecord;
class CSystemLevelInstance;
class CWorld;
class CWorldCharacter;

class CSystem : public Logic::CSystem {
 public:
  // 6: the world's objects are stored as wobj v3 (5 wrote them so too; 5 still loads).
  static constexpr uint8_t kRecordVersion = 6;

  CSystem(const std::string& basePath, const std::string& savegameFolder, CNetwork& network);
  ~CSystem() override;

  void Update(float dt, bool paused, int32_t reserved) override;
  Logic::CLevel* CreateLevel(CBaseProgress* progress) override;
  void LeaveLevel() override;

  void EnterLevel(const std::string& levelName);
  // Fills the entered level from its logic section, the sector's stored state and the entering groups,
  // then links it to the world.
  void InitLevelFromWorld();
  // A soldier for the character of that name (created when needed) at the record's placement, with a
  // control for the order; null for a character that must not appear. Side 6 keeps the character's.
  CPlayer* SpawnPlayer(int32_t side, const std::string& name, CAIOrder& order, const CSpawnRecord& record);
  // The level's static population, then the soldiers, controls, vehicles, doors and knowledge from the level
  // state that follows the level information in the stream. False when it does not read in full or names a
  // character the world lacks.
  bool InitLevelFromSavegame(CBaseStreamIn& in);
  // The level state of the entered level; false without one.
  bool SaveLevelState(CBaseStreamOut& out);
  bool LoadLevelState(CBaseStreamIn& in);

  // The recruiting conversation's yes during a level: the character is hired into the last squad holding the
  // speaker (else a free one) and its soldier comes under the player's command. False without a level, a
  // world or the soldier, or when the hire is refused.
  bool RecruitInLevel(CWorldCharacter& character, const std::string& speakerName);
  // After a conversation: an armed character not of side 1 joins the defenders of its order's location, an
  // unarmed one of side 1 leaves them; then it changes outfit, armament and reloads as needed. False, with
  // nothing changed, without a level, its soldier and AI control, or (when it would join or leave) without
  // the level/world sync.
  bool SwitchLocationDefender(CWorldCharacter& character);

  // pair may be null. The same selection again keeps the world.
  void SelectContent(const SContentPair* pair, bool tutorial, bool ao);
  void NewGame();
  // The savegame's root record. Save answers false when there is no world to save.
  bool Save(CBaseStreamOut& out);
  // False for a newer record, one that does not read in full, one with bytes after a map save and one whose
  // level is neither a sector nor a map settings file: nothing changes, unless the record is of other content
  // than the running game (then the world and the level information are gone, never half-read). The level
  // state stays in the stream.
  bool Load(CBaseStreamIn& in);
  // Load in two steps, so that a caller can refuse a savegame before it unloads anything of its own: the
  // record is read aside (changed: the content was switched for it, and the running game is gone), then put
  // in place, leaving the running level first.
  bool ReadSavegameRoot(CBaseStreamIn& in, bool& changed);
  void ApplySavegameRoot();

  CGameOptions& GetOptions() { return m_options; }
  CWorld* GetWorld() const { return m_world.get(); }
  CConfigDatabase& GetConfig() { return *m_config; }
  CSavegames& GetSavegames() { return *m_savegames; }
  CLevelInfo* GetLevelInfo() const { return m_levelInfo.get(); }
  CSystemLevelInstance* GetLevelInstance() const { return m_levelInstance.get(); }
  CArmy& GetArmy() { return *m_army; }
  CBaseRandom& GetRandom() { return m_random; }
  const SContentPair* GetContent() const { return m_content.get(); }
  const CPerceptionConfig& GetPerception() const { return *m_perception; }
  // The start of the configuration files of the selected set: "main_", "ao_" or "dlc_".
  const std::string& GetPrefix() const { return m_prefix; }
  bool IsTutorial() const { return m_tutorial; }
  bool IsAo() const { return m_ao; }
  bool IsStandard() const { return m_standard; }
  // The milliseconds the level has run since it was entered or loaded, and one more with each reading
  // since its last running step: a tick count that a level loaded from its savegame reads alike whatever
  // the program did before, and however long the player kept it paused (the screens read it meanwhile).
  uint32_t LevelTickCount() { return uint32_t(m_levelSeconds * 1000.0) + ++m_levelTickReadings; }

 private:
  struct SReadRoot;

  // One soldier entry's head (character id, position, yaw, soldier record), added to the level.
  CPlayer* ReadLevelStateSoldier(CBaseStreamIn& in);

  CNetwork& m_network;
  bool m_tutorial = false;
  bool m_ao = false;
  bool m_standard = false;
  std::unique_ptr<SContentPair> m_content;
  std::unique_ptr<SReadRoot> m_readRoot;
  CBaseRandom m_random;
  // The generator as the loaded savegame left it, kept until its level is built: the level's static
  // population draws again what the saved game drew before it was saved.
  std::optional<CBaseRandom> m_loadedRandom;
  double m_levelSeconds = 0.0;
  uint32_t m_levelTickReadings = 0;
  std::unique_ptr<CSavegames> m_savegames;
  std::unique_ptr<CLevelInfo> m_levelInfo;
  std::unique_ptr<CSystemLevelInstance> m_levelInstance;
  std::unique_ptr<CConfigDatabase> m_config;
  std::unique_ptr<CWorld> m_world;
  std::unique_ptr<CPerceptionConfig> m_perception;
  std::unique_ptr<CArmy> m_army;
  CGameOptions m_options;
  std::string m_prefix = "main_";
};

}  // namespace Logic::BK
