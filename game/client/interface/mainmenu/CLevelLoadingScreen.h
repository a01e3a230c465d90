// The picture shown while a level loads: the location's name, a random picture, one of 36 rotating tips
// and an animated ring. It is the progress object of the level load and draws and presents a whole frame
// on every progress change, keeping the game audio running and the window responsive.
#pragma once

#include <cstdint>
#include <string>

#include "code_shared/base/CBaseProgress.h"
#include "engine/display/CDspPostRender.h"
#include "engine/ui/CUITemplatesVisitor.h"
#include "engine/ui/CUIWindow.h"
#include "game/client/CLoadStepWatch.h"
#include "game/client/interface/elements/CElementTable.h"

class CDspView;

namespace Game::BK {
class CAudio;
}

namespace Client {
class CFadeQuad;
}

namespace Client::Interface {

class CDesktop;

class CLevelLoadingScreen : public CUIWindow,
                            public CUITemplatesVisitor,
                            public CBaseProgress,
                            public CDspPostRender {
 public:
  static constexpr int32_t kTips = 36;
  static constexpr int32_t kRingStart = 10000;

  CLevelLoadingScreen(CDspView* view, CFadeQuad* fadeQuad, CDesktop* desktop, Game::BK::CAudio* audio);
  ~CLevelLoadingScreen() override;

  void OnElementCreated(const std::string& name, CUIWindowElement* element) override;
  // Title, picture and tip of the next load; the progress starts again at 0.
  void Prepare(const std::u16string& title);
  void OnProgress() override;
  void OnFinishPostRender(float width, float height) override;

  // The ring cell of a frame: 48 x 48 cells of an 8 x 4 sheet, left and right exchanged (mirrored).
  static CUIRect RingCell(int32_t frame);

  int32_t GetHintIndex() const { return m_hintIndex; }
  void SetHintIndex(int32_t index) { m_hintIndex = index; }
  int32_t GetRingFrame() const { return m_ringFrame; }
  const std::u16string& GetTitle() const { return m_title; }
  int32_t GetPictureId() const { return m_pictureId; }
  int GetFrames() const { return m_frames; }
  CElementTable& GetElements() { return m_elements; }
  // Told of every step of the load as it begins; null stops telling.
  void SetStepListener(CLoadStepWatch::Listener listener) { m_steps.SetListener(std::move(listener)); }

 private:
  CDesktop* m_owner;
  CFadeQuad* m_fadeQuad;
  CDspView* m_view;
  Game::BK::CAudio* m_audio;
  CElementTable m_elements;
  int32_t m_ringFrame = kRingStart;
  float m_ringTimer = 0.0f;
  int32_t m_hintIndex = 0;
  std::u16string m_title;
  int32_t m_pictureId = -1;
  int m_frames = 0;
  CLoadStepWatch m_steps;
};

}  // namespace Client::Interface
