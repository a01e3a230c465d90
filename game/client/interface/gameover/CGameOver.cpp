/*
 * Runs the ending as a chain of numbered steps. Showing the module picks the first step from the
 * world and the chosen content; each next command then reads the story facts again and asks
 * GetNextEndingStep where to go, until the answer is the main menu. ShowStep turns a step number
 * into a video or picture plus text on the child screen. The screen holds only raw pointers to the
 * video and texture owned here, so it has to let go of them before they are destroyed. Voices run
 * beside this as a queue that Update advances.
 */
#include "game/client/interface/gameover/CGameOver.h"

#include "engine/display/CDspTexture.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/CVideo.h"
#include "game/client/interface/gameover/CGameOverScreen.h"
#include "game/game/tactical/CAudio.h"
#include "game/logic/data/CCharacterDefinition.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldObjectPlayer.h"
#include "game/logic/strategic/CWorldTroopManager.h"

namespace Client::Interface {

namespace {
constexpr int32_t kTextureFormat = 26;
}

CGameOver::CGameOver(CDesktop* desktop, const CUIRect& rect, Game::BK::CSystem* game)
    : CModule(desktop, rect, game), m_meta(desktop->GetMetaGame()), m_step(kEndingNone) {
  m_flags |= kUIInputTransparent;
  m_screen = new CGameOverScreen(desktop, rect, desktop->GetVideoElement());
  AddChild(m_screen);
  m_screen->Show(false);
}

CGameOver::~CGameOver() {
  // The screen may still point at the video.
  m_screen->SetVideo(nullptr);
}

void CGameOver::OnShow(bool shown) {
  CModule::OnShow(shown);
  if (!shown) {
    // The screen's pointers are cleared first, because the resets below destroy the objects they
    // refer to.
    m_screen->SetVideo(nullptr);
    m_screen->SetPicture(nullptr, CUIRect{0, 0, 1, 1});
    m_picture.reset();
    m_video.reset();
    m_screen->Show(false);
    m_voices.clear();
    m_step = kEndingNone;
    return;
  }
  // Assigning m_video destroys the previous video, so the screen must drop it beforehand.
  m_screen->SetVideo(nullptr);
  m_video = std::make_unique<CVideo>(m_desktop ? m_desktop->GetVideoFolder() : std::string());
  Logic::BK::CSystem* rules = m_meta.rules;
  Logic::BK::CWorld* world = rules ? rules->GetWorld() : nullptr;
  const bool won = world != nullptr && world->AreMainQuestsCompleted();
  ShowStep(GetFirstEndingStep(won, rules && rules->IsAo(), rules ? rules->GetContent() : nullptr));
  m_voices.clear();
  // ShowStep has just set m_step. GetFirstEndingStep yields 1 only for completed main quests
  // outside the second campaign and without package 5 or 6, so other endings queue no voices.
  if (m_step == 1 && world != nullptr) {
    for (const auto& mercenary : world->GetTroops().GetMercenaries()) {
      const Logic::BK::CWorldCharacter& character = mercenary->character;
      if (character.flags & Logic::BK::CHARFLAG_DEAD) continue;
      const int32_t voice = character.GetDefinition().values[Logic::BK::CHARVAL_VOICE_TYPE];
      if (voice >= 0) m_voices.push_back(voice);
    }
    PlayFirstVoice();
  }
  if (m_meta.audio) m_meta.audio->GetMusic().SetPlaylist(0);
}

void CGameOver::PlayFirstVoice() {
  if (!m_voices.empty() && m_meta.audio) m_meta.audio->PlayVoice(m_voices.front(), kOutroLine, -1);
}

bool CGameOver::Update(CUIControls& input, float seconds) {
  if (!m_voices.empty()) {
    const Game::BK::CAudioVoice* voice = m_meta.audio ? m_meta.audio->FindVoice(m_voices.front()) : nullptr;
    // A voice that cannot be found counts as finished. Without audio the queue therefore drains by
    // one entry per update instead of getting stuck.
    if (voice == nullptr || !voice->IsPlaying()) {
      m_voices.pop_front();
      PlayFirstVoice();
    }
  }
  return CModule::Update(input, seconds);
}

void CGameOver::ShowStep(int n) {
  m_screen->Show(false);
  // Numbers outside 0 to 20 become kEndingNone, which leaves the screen hidden.
  m_step = n >= 0 && n < kEndingSteps ? n : kEndingNone;
  if (m_step == kEndingNone) return;
  const std::string video = GetEndingVideo(m_step);
  if (m_video) {
    if (!video.empty()) {
      m_video->Play(video, true);
      m_screen->SetVideo(m_video.get());
    } else {
      // Steps without an outro are 7 to 15, the same ones that have a picture, so SetPicture below
      // also clears the screen's video pointer.
      m_video->Stop();
    }
  }
  // The picture's texture goes only once the screen no longer shows it.
  std::unique_ptr<CDspTexture> old = std::move(m_picture);
  std::string name;
  bool upper = false;
  if (GetEndingPicture(m_step, name, upper)) {
    m_picture = std::make_unique<CDspStdTexture>(name.c_str(), 0, 0, kTextureFormat);
    const CDspTextureDescription& size = m_picture->GetDescription();
    // One texture holds two pictures stacked vertically. With a height of 1024, half is 512: the
    // upper picture spans rows 0 to 512 and the lower one 512 to 1024.
    const int16_t width = int16_t(size.width), half = int16_t(size.height / 2);
    const CUIRect source = upper ? CUIRect{0, 0, width, half} : CUIRect{0, half, width, int16_t(size.height)};
    m_screen->SetPicture(m_picture.get(), source);
  } else {
    // A null texture hides the picture but leaves the video set above in place.
    m_screen->SetPicture(nullptr, CUIRect{0, 0, 1, 1});
  }
  old.reset();
  m_screen->SetText(m_desktop ? m_desktop->GetText(kTextMain, GetEndingStep(m_step).text) : std::u16string());
  m_screen->Show(true);
}

bool CGameOver::OnCommand(bool secondary, int32_t command, int32_t parameter) {
  if (command != CGameOverScreen::kCommandNext) return CModule::OnCommand(secondary, command, parameter);
  const int next =
      GetNextEndingStep(m_step, ReadEndingFacts(m_meta.rules ? m_meta.rules->GetWorld() : nullptr));
  // From kEndingNone the chain also answers kEndingBackToMenu, so a next command with no step
  // showing leads to the menu.
  if (next != kEndingBackToMenu) {
    ShowStep(next);
    return true;
  }
  if (m_desktop != nullptr && m_desktop->GetModule() != kModuleMainMenu)
    m_desktop->SwitchModule(kModuleMainMenu);
  return true;
}

}  // namespace Client::Interface
