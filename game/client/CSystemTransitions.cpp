// The moves between the main menu, the strategic map, a tactical level and a savegame, and the module
// work of each frame that leads to them: the combat autosave, the pending entry's countdown, the end test.
#include <cstdio>
#include <vector>

#include "code_shared/base/CBaseCheckpointLog.h"
#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "code_shared/base/CBaseString.h"
#include "code_shared/base/CBaseTimer.h"
#include "code_shared/fs/CFsFileInput.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "game/client/CCursor.h"
#include "game/client/CFadeQuad.h"
#include "game/client/CGameApplication.h"
#include "game/client/CInterfaceHost.h"
#include "game/client/CLoadingScreen.h"
#include "game/client/CStateDump.h"
#include "game/client/CSystem.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/mainmenu/CLevelLoadingScreen.h"
#include "game/game/tactical/CSystem.h"
#include "game/logic/level/CLevel.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldClock.h"
#include "game/logic/strategic/CWorldMap.h"
#include "game/logic/strategic/CWorldMapSetting.h"
#include "game/logic/strategic/CWorldObject.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CLevelInfo.h"
#include "game/logic/tactical/CSystemLevelInstance.h"
#include "game/network/CMain.h"
#include "game/network/content/CManager.h"
#include "game/visual/bk/CSystem.h"
#include "platform/win32/WinMessageBox.h"

namespace Client {

namespace {

constexpr float kTransitionPendingDelay = 3.0f;
constexpr float kTransitionEndDelay = 6.0f;
constexpr int kTransitionSavedText = 150;
constexpr int kTransitionSectorTitleText = 353;
constexpr int kTransitionTutorialTitleText = 484;
constexpr uint32_t kTransitionNetworkStill = 0x2;

Interface::SLevelBounds TransitionBounds(const Logic::BK::SSectorRect& r) { return {r.x0, r.y0, r.x1, r.y1}; }

// The level a content pair plays: "Map" of the pair's group, else of its package. False without either.
bool ContentMap(const Logic::BK::SContentPair& pair, std::string& map) {
  Network::Content::CManager* manager = Network::GetMain()->GetContentManager();
  if (!manager) return false;
  Network::File::CRef<Network::Content::CContent> item = manager->GetContent(pair.contentId);
  return item && (item->GetGroupData(pair.group, "Map", map) || item->GetData("Map", map));
}

// The world's hash beside a save and a finished load, so that a check can tell the loaded world is the one
// that was saved.
void WriteWorldHash(Game::BK::CSystem& game) {
  if (!CBaseCheckpointLog::IsOpen()) return;
  char line[40];
  std::snprintf(line, sizeof line, "world hash %016llx", static_cast<unsigned long long>(WorldHash(game)));
  CBaseCheckpointLog::Write(line);
}

}  // namespace

bool CSystem::RunStartLevel(const std::string& name, CBaseStreamIn* savedLevel) {
  Logic::BK::CSystem* rules = m_game->GetRules();
  Interface::CDesktop* desktop = m_host->GetDesktop();
  if (!rules) return false;
  const bool tutorial = rules->IsTutorial();
  Logic::BK::CWorld* world = rules->GetWorld();

  m_game->GetAudio().FadeOutMusic(tutorial ? 30.0f : 10.0f);
  const Logic::BK::SSectorEntry* sector = world ? world->GetWorldMap().FindSectorByName(name) : nullptr;
  desktop->CreateScreens(nullptr);
  Interface::CLevelLoadingScreen& loading = *desktop->GetLevelLoadingScreen();
  if (sector) {
    loading.Prepare(desktop->GetText(Interface::kTextMain, kTransitionSectorTitleText + sector->id));
  } else if (tutorial) {
    loading.Prepare(desktop->GetText(Interface::kTextMain, kTransitionTutorialTitleText));
  } else {
    loading.Prepare(u"<unknown map is loading>");
  }
  // Whoever follows the load's steps on the loading screen follows them here too.
  if (m_loading) loading.SetStepListener(m_loading->GetStepListener());
  const bool night = world && Logic::BK::IsNightHour(world->seconds);
  m_game->SetTimeScale(0.0f);
  bool ok = m_game->LoadLevel(name, CMatVector3(0, 0, 0), 100000.0f, night, &loading);
  // What the window asked for while the level loaded (a new size, an activation) happens now.
  CGameApplication::ApplyDeferredWindowChanges();
  // The rules' part of the start shows on the same screen; its steps end with that screen's next Prepare.
  if (savedLevel) {
    ok = m_game->InitLogicLevelFromSavegame(*savedLevel, &loading) && ok;
  } else {
    m_game->InitLogicLevel(&loading);
  }
  m_game->ClearAutoPause();
  // A loaded level is the one that was saved, its first frame long run: this one holds the rules, or the
  // soldiers would see, hear and plan once more what the save already holds.
  m_game->SetPaused(savedLevel != nullptr || m_game->IsPlayerPaused());
  m_frame = kFirstFrame + 1;
  // The first frame of a level runs with no time passing, so nothing moves before the fade.
  m_game->Update(0.0f, 100000.0f, m_frame, 1);
  m_game->SetPaused(m_game->IsPlayerPaused());
  desktop->GetCombatHUD().SetPortraits();
  Logic::BK::CSystemLevelInstance* level = rules->GetLevelInstance();
  const bool peaceful = !level || level->GetCombat().IsPeaceful();
  if (!peaceful) m_game->TogglePause();
  if (m_cursor->m_hidden) {
    m_cursor->m_hidden = false;
    m_cursor->SetHidden(false);
  }

  CFadeQuad& fade = *m_fadeQuad;
  CBaseTimer* timer = CBaseTimer::Instance();
  timer->Tick();
  fade.m_fadeInDuration = 0.7f;
  fade.m_elapsed = 0.0f;
  fade.m_state = CFadeQuad::kFadingIn;
  while (fade.m_state == CFadeQuad::kFadingIn) {
    loading.Advance(0.0f, true);
    fade.Update(timer->GetDeltaTime());
    timer->Tick();
  }

  // Night lighting for the portraits and the map's night tint.
  desktop->GetCombatHUD().SetPortraitLighting(night ? 1 : 0);
  if (!tutorial) {
    // The neutral playlists are 5..7 and the combat ones 2..4, by the variant.
    Game::BK::CAudio& audio = m_game->GetAudio();
    audio.SetMusicVariant((audio.GetMusicVariant() + 1) % 3);
    audio.GetMusic().SetPlaylist(audio.GetMusicVariant() + (peaceful ? 5 : 2));
  }
  fade.m_fadeOutDelay = 0.4f;
  fade.m_fadeOutDuration = 0.3f;
  fade.m_elapsed = 0.0f;
  fade.m_state = CFadeQuad::kFadingOut;
  return ok;
}

void CSystem::StartLevel(const std::string& name, CBaseStreamIn* savedLevel) { BeginLevel(name, savedLevel); }

bool CSystem::BeginLevel(const std::string& name, CBaseStreamIn* savedLevel) {
  if (!m_cursor->m_hidden) {
    m_cursor->m_hidden = true;
    m_cursor->SetHidden(true);
  }
  m_cursor->SetShape(0);
  return RunStartLevel(name, savedLevel);
}

void CSystem::RefuseLoad(const std::string& why) {
  m_loadFailure = why;
  CBaseCheckpointLog::Write("load refused " + why);
  Win32::OutputDebugStringA((why + "\n").c_str());
}

void CSystem::FailLoad(const std::string& why) {
  m_loadFailure = why;
  CBaseCheckpointLog::Write("load failed " + why);
  Win32::OutputDebugStringA((why + "\n").c_str());
  m_host->GetDesktop()->SwitchModule(Interface::kModuleMainMenu);
}

void CSystem::LoadSavegame(int number) {
  Logic::BK::CSystem* rules = m_game->GetRules();
  if (number == -1 || !rules) return;
  const std::string path = rules->GetSavegames().GetFileName(number);
  if (!CFsFileSystem::Instance().FileExists(path)) return;
  std::vector<uint8_t> bytes;
  {
    CFsFileInput file(path, 1);
    if (!file.IsOpen()) return;
    bytes.resize(size_t(file.GetWindowSize()));
    if (!bytes.empty() && !file.Read(bytes.data(), uint32_t(bytes.size()))) return;
  }
  // Client byte, visual byte and the root record's version: a file that cannot be this game's, or one
  // from a newer game, leaves everything as it was.
  if (bytes.size() < 3 || bytes[2] > Logic::BK::CSystem::kRecordVersion) {
    RefuseLoad("The savegame cannot be read.");
    return;
  }
  m_loadFailure.clear();
  CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
  uint8_t clientByte = 0;
  in >> clientByte;
  m_game->GetVisual()->LoadState(in);
  // The rules' record is read aside first: a damaged world or level name is refused with the running game
  // (and its level) as it was.
  bool changed = false;
  if (in.HasFailed() || !rules->ReadSavegameRoot(in, changed)) {
    // Read for other content, it has ended the running game already.
    if (changed)
      FailLoad("The savegame is damaged.");
    else
      RefuseLoad("The savegame is damaged.");
    return;
  }
  if (m_game->HasLevel()) m_game->UnloadLevel();
  rules->ApplySavegameRoot();
  Interface::CDesktop* desktop = m_host->GetDesktop();
  Logic::BK::CWorld* world = rules->GetWorld();
  if (world) CBaseCheckpointLog::Write("loaded " + CCheckpointWatch::Clock(world->seconds));
  // A level's state follows with the level; the world without one is whole already.
  if (!rules->GetLevelInfo()) WriteWorldHash(*m_game);
  if (const Logic::BK::CLevelInfo* info = rules->GetLevelInfo()) {
    // The level's preparation drops the loaded information, so the name is taken first.
    const std::string name = info->name;
    const bool started = BeginLevel(name, &in);
    if (!started || !rules->GetLevelInstance() || in.HasFailed() || !m_game->HasLevel()) {
      m_game->UnloadLevel();
      FailLoad("The savegame is damaged.");
      return;
    }
    desktop->SwitchModule(Interface::kModuleCombat);
    Interface::CCombatHUD& hud = desktop->GetCombatHUD();
    if (const Logic::BK::SContentPair* pair = rules->GetContent()) {
      std::string map;
      if (ContentMap(*pair, map)) {
        const Logic::CLevel* level = rules->GetLevel();
        Interface::SLevelBounds bounds;
        if (level) bounds = Interface::LevelMapBounds(*level, rules->GetLevelInstance()->GetSector());
        hud.LoadLevelMap("map_" + map, bounds);
      }
    } else if (world && rules->GetLevelInfo()) {
      if (Logic::BK::CWorldMapSetting* setting = world->GetWorldMap().GetMapSetting(*rules->GetLevelInfo()))
        hud.SetLevelBounds(TransitionBounds(setting->area));
    }
    WriteWorldHash(*m_game);
    return;
  }
  if (world && world->GetPendingEntry()) {
    EnterPendingLevel(*world->GetPendingEntry(), false);
    return;
  }
  desktop->SwitchModule(Interface::kModuleStrategicMap);
  m_game->GetAudio().GetMusic().SetPlaylist(1);
}

void CSystem::ShowSavedMessage(int kind) {
  Interface::CDesktop* desktop = m_host->GetDesktop();
  if (m_game->HasLevel()) {
    desktop->GetCombatHUD().AddLogMessage(kind, std::u16string(), 0);
  } else {
    desktop->GetStrategicMap().ShowMessage(
        kind, desktop->GetText(Interface::kTextMain, kTransitionSavedText + kind));
  }
}

bool CSystem::SaveSavegame(int slotKey, int number) {
  Logic::BK::CSystem* rules = m_game->GetRules();
  if (!rules || !rules->GetWorld()) return false;
  CBaseMemoryStreamOut out;
  out << uint8_t(1);
  m_game->GetVisual()->SaveState(out);
  if (!rules->Save(out)) return false;
  // The file goes first, the register only after it; a failure keeps the old file and says nothing.
  const int32_t saved =
      rules->GetSavegames().WriteSavegame(slotKey, number, *rules, out.GetBuffer(), out.GetPosition());
  if (saved < 0) return false;
  CBaseCheckpointLog::Write("saved " + std::to_string(saved) + " " +
                            CCheckpointWatch::Clock(rules->GetWorld()->seconds));
  WriteWorldHash(*m_game);
  ShowSavedMessage(slotKey != 0 ? 20 : 21);
  return true;
}

bool CSystem::EnterPendingLevel(const Logic::BK::SPendingEntry& entry, bool automaticSave) {
  Logic::BK::CSystem* rules = m_game->GetRules();
  Logic::BK::CWorld* world = rules ? rules->GetWorld() : nullptr;
  if (!world) return false;
  const Logic::BK::SSectorEntry* sector =
      world->GetWorldMap().FindSectorAt(entry.position.x, entry.position.y);
  if (!sector) return false;
  // Copied: the save and the level start may change the world's sector list.
  const Logic::BK::SSectorEntry found = *sector;
  if (automaticSave && !rules->IsTutorial()) SaveSavegame(1, -1);
  Interface::CDesktop* desktop = m_host->GetDesktop();
  desktop->GetCombatHUD().SetLevelBounds(TransitionBounds(found.rect));
  StartLevel(found.name, nullptr);
  desktop->SwitchModule(Interface::kModuleCombat);
  return true;
}

void CSystem::EnterPendingLevel() {
  Logic::BK::CSystem* rules = m_game->GetRules();
  Logic::BK::CWorld* world = rules ? rules->GetWorld() : nullptr;
  if (world && world->GetPendingEntry()) EnterPendingLevel(*world->GetPendingEntry(), true);
}

void CSystem::UpdateModule(float seconds) {
  Interface::CDesktop* desktop = m_host->GetDesktop();
  Logic::BK::CSystem* rules = m_game->GetRules();
  if (desktop->GetModule() == Interface::kModuleCombat) {
    ++m_frame;
    Logic::BK::CSystemLevelInstance* level = rules ? rules->GetLevelInstance() : nullptr;
    const bool wasPeaceful = level && level->GetCombat().IsPeaceful();
    m_game->Update(seconds, 100000.0f, m_frame, 0);
    level = rules ? rules->GetLevelInstance() : nullptr;
    if (wasPeaceful && level && !level->GetCombat().IsPeaceful()) SaveSavegame(2, -1);
    UpdateEndTest(seconds);
    return;
  }
  if (desktop->GetModule() != Interface::kModuleStrategicMap || !rules || !rules->GetWorld()) return;
  Logic::BK::CWorld* world = rules->GetWorld();
  if (m_transitionTimer == 0.0f) {
    const bool still =
        desktop->GetOverlay() != nullptr || (Network::GetMain()->GetFlags() & kTransitionNetworkStill);
    m_game->StepStrategic(still, seconds);
  }
  if (const Logic::BK::SPendingEntry* entry = world->GetPendingEntry()) {
    desktop->m_worldInput[0] = false;
    desktop->GetStrategicMap().CenterOn(entry->position);
    if (m_transitionTimer == 0.0f && entry->target) {
      if (entry->target->kind == 4) desktop->PlaySound(47);
      if (entry->target->kind == 2) m_game->GetAudio().GetNarrator().Play(3);
    }
    m_transitionTimer += seconds;
    if (m_transitionTimer >= kTransitionPendingDelay && !m_game->HasLevel()) {
      m_transitionTimer = 0.0f;
      const Logic::BK::SPendingEntry copy = *entry;
      EnterPendingLevel(copy, true);
      return;
    }
  }
  UpdateEndTest(seconds);
}

void CSystem::UpdateEndTest(float seconds) {
  Logic::BK::CSystem* rules = m_game->GetRules();
  Logic::BK::CWorld* world = rules ? rules->GetWorld() : nullptr;
  if (!world || rules->IsTutorial()) return;
  const bool ended = (world->IsGameLost() || world->AreMainQuestsCompleted()) && world->openingOver;
  if (!ended) return;
  m_transitionTimer += seconds;
  if (m_transitionTimer < kTransitionEndDelay) return;
  m_transitionTimer = 0.0f;
  Interface::CDesktop* desktop = m_host->GetDesktop();
  if (desktop->GetModule() != Interface::kModuleGameOver) desktop->SwitchModule(Interface::kModuleGameOver);
}

}  // namespace Client
