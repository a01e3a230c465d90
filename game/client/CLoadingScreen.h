// The loading screen: a progress object that draws one complete frame (picture, progress dots, label and
// the fade quad) every time the progress changes.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/CBaseProgress.h"
#include "engine/display/CDspPostRender.h"
#include "game/client/CLoadStepWatch.h"

class CDspView;
class CDspStdTexture;
class CUIFontOutput;

namespace Game::BK {
class CAudio;
}
namespace Client::Interface {
class CDesktop;
}

namespace Client {

class CNetwork;
class CFadeQuad;

class CLoadingScreen : public CBaseProgress, public CDspPostRender {
 public:
  CLoadingScreen(CDspView* mainView, CFadeQuad* fadeQuad, Interface::CDesktop* desktop,
                 Game::BK::CAudio* audio, Client::CNetwork* network);
  ~CLoadingScreen() override;

  // Background picture "loading_" + name; the same name again keeps the texture.
  void SetPicture(const std::string& name);
  void OnProgress() override;
  // Drawn over the finished picture.
  void OnFinishPostRender(float width, float height) override;

  CUIFontOutput* GetLabelFont() const { return m_labelFont.get(); }
  CUIFontOutput* GetDotFont() const { return m_dotFont.get(); }
  const std::string& GetPicture() const { return m_picture; }
  const std::string& GetTexture() const { return m_texture; }
  CDspStdTexture* GetPictureTexture() const { return m_pictureTexture.get(); }
  int GetTextureLoads() const { return m_textureLoads; }
  int GetFrames() const { return m_frames; }
  // Opens a progress step and names it on the debugger output, one line per load stage.
  void BeginStage(float weight, const std::string& label);
  // Progress dots drawn for a total progress (0..1).
  static int DotCount(float total);
  // Told of every step as it begins: its label, the weight it was begun with (its share of the step it
  // lies in) and its depth. Null stops telling.
  using StepListener = CLoadStepWatch::Listener;
  void SetStepListener(StepListener listener) { m_steps.SetListener(std::move(listener)); }
  const StepListener& GetStepListener() const { return m_steps.GetListener(); }

 private:
  Client::CNetwork* m_network;
  CDspView* m_view;
  CFadeQuad* m_fadeQuad;
  Interface::CDesktop* m_desktop;
  Game::BK::CAudio* m_audio;
  std::string m_picture;
  std::string m_texture;  // the picture's texture name, empty while none
  std::unique_ptr<CDspStdTexture> m_pictureTexture;
  // "universe" at 44 points for the label and at 14 for the dots; null without a desktop.
  std::unique_ptr<CUIFontOutput> m_labelFont;
  std::unique_ptr<CUIFontOutput> m_dotFont;
  int m_textureLoads = 0;
  int m_frames = 0;
  CLoadStepWatch m_steps;
};

}  // namespace Client
