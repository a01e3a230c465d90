// The game-over screen (module 4): plays the ending of a campaign step by step, each an outro video or an
// ending picture with its text, with the lines of the surviving mercenaries, until the main menu.
#pragma once

#include <deque>
#include <memory>

#include "game/client/interface/CModule.h"
#include "game/client/interface/mainmenu/CMetaGame.h"

class CDspTexture;

namespace Client::Interface {

class CGameOverScreen;
class CVideo;

class CGameOver : public CModule {
 public:
  // The line the mercenaries speak at the ending.
  static constexpr int kOutroLine = 55;

  CGameOver(CDesktop* desktop, const CUIRect& rect, Game::BK::CSystem* game);
  ~CGameOver() override;
  void RenderOffscreen(float seconds) override { (void)seconds; }
  void OnShow(bool shown) override;
  bool OnCommand(bool secondary, int32_t command, int32_t parameter) override;
  // Moves the voice queue on once a line has ended.
  bool Update(CUIControls& input, float seconds) override;
  // Shows step n of the ending (21: none).
  void ShowStep(int n);

  int GetStep() const { return m_step; }
  CGameOverScreen& GetScreen() { return *m_screen; }
  CDspTexture* GetPicture() const { return m_picture.get(); }
  CVideo* GetVideo() const { return m_video.get(); }
  const std::deque<int32_t>& GetVoiceQueue() const { return m_voices; }

 private:
  void PlayFirstVoice();

  CMetaGame m_meta;
  CGameOverScreen* m_screen;  // child
  int m_step;
  std::unique_ptr<CDspTexture> m_picture;
  std::unique_ptr<CVideo> m_video;
  std::deque<int32_t> m_voices;
};

}  // namespace Client::Interface
