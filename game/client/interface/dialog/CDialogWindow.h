// The dialogue overlay: a conversation with one character, shown with his animated head, his spoken lines
// and up to two answers. Hiring by telephone, taking a quest and recruiting share it; each start replaces
// the conversation before. A return-to-laptop value of 0 makes the desktop reopen the laptop when the
// dialogue closes.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/ui/CUITemplatesVisitor.h"
#include "game/client/interface/CGlitchEffect.h"
#include "game/client/interface/COverlayWindow.h"
#include "game/client/interface/dialog/CDialog.h"
#include "game/client/interface/elements/CElementTable.h"

namespace Logic::BK {
struct SQuestState;
}

namespace Client::Interface {

class CDialogHiring;
class CDialogQuest;
class CDialogRecruiting;

class CDialogWindow : public COverlayWindow, public CUITemplatesVisitor {
 public:
  static constexpr int32_t kTemplate = 143;
  static constexpr int kLayer = 60;
  static constexpr int32_t kAnswerCommand = 590;
  static constexpr uint32_t kHiringPortraitSize = 170;
  static constexpr int32_t kRingImage = 366;
  enum EElement : uint32_t { kTitle = 0, kPortraitOther, kNameOther, kText, kOption1, kOption2, kStatusText };
  enum EKind : int32_t { kHiring = 0, kQuest, kRecruiting, kNone };

  CDialogWindow(CDesktop* desktop, const CUIRect& rect, Game::BK::CSystem* game);
  ~CDialogWindow() override;

  void OnElementCreated(const std::string& name, CUIWindowElement* element) override;
  void OnButtonConfigured(const std::string& name, CUIWindowButtonElement* button) override;
  bool OnCommand(bool secondary, int32_t command, int32_t parameter) override;
  bool Update(CUIControls& input, float seconds) override;
  void RenderOffscreen(float seconds) override;
  void Draw(CUIDisplay& display) override;
  void OnClose() override;

  // The caller opens the overlay (kOverlayDialog) afterwards.
  void StartHiring(Logic::BK::CWorldCharacter& character);
  void StartQuest(Logic::BK::CWorldCharacter& character, Logic::BK::SQuestState& quest, int32_t soldierId);
  void StartRecruiting(Logic::BK::CWorldCharacter& character, const std::string& soldierName);

  // In a test: the game's parts in place of the desktop's.
  void SetSources(const CDialogSources& sources) {
    m_sources = sources;
    m_fixedSources = true;
  }
  CDialogSources GetSources() const;
  CDesktop* GetDesktop() const { return COverlayWindow::m_desktop; }
  CPortraitRenderer* GetPortraitFor(const CDialog& dialog) const;

  CDialog* GetCurrent() const { return m_current; }
  int32_t GetKind() const { return m_kind; }
  CDialogHiring& GetHiring() const { return *m_hiring; }
  CDialogQuest& GetQuest() const { return *m_quest; }
  CDialogRecruiting& GetRecruiting() const { return *m_recruiting; }
  CElementTable& GetTable() { return m_table; }
  const CGlitchEffect& GetGlitch() const { return m_glitch; }
  int GetPortraitRenders() const { return m_portraitRenders; }

  int32_t m_returnToLaptop = 1;

 private:
  void RefreshElements();
  void ShowRing(float t);
  void Make(CDialog& dialog, int32_t kind, int32_t title);

  CElementTable m_table;
  std::unique_ptr<CPortraitRenderer> m_hiringPortrait;
  std::unique_ptr<CPortraitRenderer> m_otherPortrait;
  CGlitchEffect m_glitch;
  std::unique_ptr<CDialogHiring> m_hiring;
  std::unique_ptr<CDialogQuest> m_quest;
  std::unique_ptr<CDialogRecruiting> m_recruiting;
  CDialog* m_current = nullptr;
  int32_t m_kind = kNone;
  float m_renderTimer = 0.0f;
  int m_portraitRenders = 0;
  CDialogSources m_sources;
  bool m_fixedSources = false;
};

}  // namespace Client::Interface
