// The ending of a campaign: the screen that shows an outro video or an ending picture with its text, and
// the chain of ending steps chosen from the world, the chosen level package and story facts.
#pragma once

#include <string>

#include "game/client/interface/options/COptionsSubWindow.h"
#include "game/logic/CNetwork.h"

class CDspTexture;
class CUIDisplayVideoElement;

namespace Logic::BK {
class CWorld;
}

namespace Client::Interface {

class CVideo;

// The ending steps 0 to 20; 21 is none. Outro -1 plays no video.
constexpr int kEndingSteps = 21;
constexpr int kEndingNone = 21;
// What NextEndingStep answers when the ending is over and the main menu follows.
constexpr int kEndingBackToMenu = -1;
struct SEndingStep {
  int32_t outro;
  int32_t text;
};
// The step's row; step 21 and others outside the table: no outro and no text.
SEndingStep GetEndingStep(int step);
// "outro_<n>", or "outro_ao_<n>" for steps 15 to 20; empty without an outro.
std::string GetEndingVideo(int step);
// The ending picture of steps 7 to 15: the texture and whether its upper half shows; false for the others.
bool GetEndingPicture(int step, std::string& texture, bool& upperHalf);
// The first step: campaign won or lost, the second campaign, and the level package chosen (none: null).
int GetFirstEndingStep(bool mainQuestsCompleted, bool ao, const Logic::BK::SContentPair* content);
// The story facts the chain turns on.
struct SEndingFacts {
  bool orvaldDead = false;
  bool quest28Active = false;
  bool quest517Completed = false;
};
SEndingFacts ReadEndingFacts(Logic::BK::CWorld* world);
int GetNextEndingStep(int step, const SEndingFacts& facts);

class CGameOverScreen : public COptionsSubWindow {
 public:
  static constexpr int32_t kTemplate = 174;
  static constexpr int kLayer = 20;
  static constexpr int32_t kCommandNext = 3400;
  enum { kPicture, kText, kNext, kFrame };

  // video: the desktop's element videos are drawn through (null: videos are not drawn).
  CGameOverScreen(CDesktop* desktop, const CUIRect& rect, CUIDisplayVideoElement* video);

  bool Update(CUIControls& input, float seconds) override;
  // The video takes the picture's place; null drops it.
  void SetVideo(CVideo* video);
  // With a texture the video is dropped and the picture shows the source rectangle of it.
  void SetPicture(CDspTexture* texture, const CUIRect& source);
  void SetText(const std::u16string& text);
  CVideo* GetVideo() const { return m_video; }

 private:
  CUIDisplayVideoElement* m_videoElement;
  CVideo* m_video = nullptr;
};

}  // namespace Client::Interface
