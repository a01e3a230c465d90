/*
 * Hosts the three conversations in one overlay and shows whichever is current. A Start method
 * makes a conversation current and fills it; each Update advances its timer and state, then
 * RefreshElements copies its texts and answers to the elements. Answers come back through
 * OnCommand, and the conversation's result decides whether the talk goes on. RenderOffscreen draws
 * the head into a texture for the portrait element, and Draw lays the glitch effect over a live
 * call.
 */
#include "game/client/interface/dialog/CDialogWindow.h"

#include <algorithm>
#include <cmath>

#include "engine/display/CDspMain.h"
#include "engine/display/CDspTexture.h"
#include "engine/ui/CUITemplates.h"
#include "engine/ui/CUIWindowElement.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/CUITemplatesLookup.h"
#include "game/client/interface/dialog/CDialogHiring.h"
#include "game/client/interface/dialog/CDialogQuest.h"
#include "game/client/interface/dialog/CDialogRecruiting.h"
#include "game/client/interface/elements/CPortraitRenderer.h"
#include "game/game/tactical/CAudio.h"
#include "game/game/tactical/CSystem.h"

namespace Client::Interface {

namespace {

const char* const kDialogNames[] = {"DIALOG_Title",     "DIALOG_PortraitOther", "DIALOG_NameOther",
                                    "DIALOG_Text",      "DIALOG_Option1",       "DIALOG_Option2",
                                    "DIALOG_StatusText"};
constexpr int32_t kHiringTitle = 1199, kQuestTitle = 550, kRecruitingTitle = 1212;
constexpr int32_t kRingSound = 12, kLineSound = 9, kHangUpSound = 10;
constexpr uint32_t kHiringLighting = 2, kOtherLighting = 3;
// The head of a live call moves in steps of this many seconds, like a poor video line.
constexpr float kLiveStep = 0.17f;
constexpr float kGlitchStrength = 0.35f;
constexpr uint8_t kGlitchLayers = 2;
constexpr int kRingTintSteps = 26;

}  // namespace

CDialogWindow::CDialogWindow(CDesktop* desktop, const CUIRect& rect, Game::BK::CSystem* game)
    : COverlayWindow(desktop, rect, game),
      CUITemplatesVisitor(desktop),
      m_table(kDialogNames, 7),
      m_glitch(desktop) {
  // Creating the template's elements binds them into m_table through the two callbacks below. It
  // has to come before the portraits, because the size of the second is read from the table.
  if (const CUITemplates* templates = desktop ? desktop->GetTemplates() : nullptr)
    templates->Instantiate(kTemplate, *this, this, kLayer);
  // Render targets need the display.
  if (CDspMain::Get() != nullptr) {
    m_hiringPortrait = std::make_unique<CPortraitRenderer>(kHiringPortraitSize, kHiringPortraitSize);
    m_hiringPortrait->SetLighting(kHiringLighting);
    const CUIRect other = m_table.GetRect(kPortraitOther);
    // A square of twice the longer side, so that a 60 by 80 element gets a 160 pixel target.
    const uint32_t side = uint32_t(std::max(other.right - other.left, other.bottom - other.top)) * 2u;
    m_otherPortrait = std::make_unique<CPortraitRenderer>(side, side);
    m_otherPortrait->SetLighting(kOtherLighting);
  }
  m_hiring = std::make_unique<CDialogHiring>(*this);
  m_quest = std::make_unique<CDialogQuest>(*this);
  m_recruiting = std::make_unique<CDialogRecruiting>(*this);
}

// Defined here, where the conversation and portrait classes are complete; the header only declares
// the conversations, and unique_ptr needs the full type to delete them.
CDialogWindow::~CDialogWindow() = default;

void CDialogWindow::OnElementCreated(const std::string& name, CUIWindowElement* element) {
  m_table.BindByName(name, element);
}

void CDialogWindow::OnButtonConfigured(const std::string& name, CUIWindowButtonElement* button) {
  m_table.BindButtonByName(name, button);
}

// Sources set by SetSources replace all the others. Otherwise they are read afresh on each call,
// and any of them may be null, so callers check each one they use.
CDialogSources CDialogWindow::GetSources() const {
  if (m_fixedSources) return m_sources;
  CDialogSources sources;
  if (COverlayWindow::m_desktop != nullptr) {
    const CMetaGame meta = COverlayWindow::m_desktop->GetMetaGame();
    sources.rules = meta.rules;
    sources.audio = meta.audio;
  }
  if (m_game != nullptr) sources.characters = m_game->GetCharacterResources();
  return sources;
}

// The hiring talk is recognised by its address; the other two share one renderer.
CPortraitRenderer* CDialogWindow::GetPortraitFor(const CDialog& dialog) const {
  return &dialog == m_hiring.get() ? m_hiringPortrait.get() : m_otherPortrait.get();
}

// Has to run before Begin. The conversation objects are reused, so a second quest talk is the same
// object as the first, and its voice must stop before it is set up again.
void CDialogWindow::Make(CDialog& dialog, int32_t kind, int32_t title) {
  // The conversation before ends here: its voice must not run on under the new one.
  if (m_current != nullptr) m_current->StopVoice();
  m_current = &dialog;
  m_kind = kind;
  // Time gathered by an earlier live call must not count toward the first step of this one.
  m_renderTimer = 0.0f;
  // A talk in a level goes back to the level; the agency's call says afterwards that it goes back to the
  // laptop.
  m_returnToLaptop = 1;
  if (COverlayWindow::m_desktop != nullptr)
    m_table.SetText(kTitle, COverlayWindow::m_desktop->GetText(kTextMain, title));
}

void CDialogWindow::StartHiring(Logic::BK::CWorldCharacter& character) {
  if (COverlayWindow::m_desktop != nullptr) {
    COverlayWindow::m_desktop->PlaySound(kRingSound);
    COverlayWindow::m_desktop->PlaySound(kLineSound);
  }
  // Hides the head left by an earlier talk until the call shows its ringing image or its own
  // portrait.
  m_table.Show(kPortraitOther, false);
  Make(*m_hiring, kHiring, kHiringTitle);
  m_hiring->Begin(character);
  RefreshElements();
}

void CDialogWindow::StartQuest(Logic::BK::CWorldCharacter& character, Logic::BK::SQuestState& quest,
                               int32_t soldierId) {
  Make(*m_quest, kQuest, kQuestTitle);
  m_quest->Begin(character);
  m_quest->BeginWith(quest, soldierId);
  // Fills the elements now, because Update leaves the conversation alone until the overlay has
  // finished fading in.
  RefreshElements();
}

void CDialogWindow::StartRecruiting(Logic::BK::CWorldCharacter& character, const std::string& soldierName) {
  Make(*m_recruiting, kRecruiting, kRecruitingTitle);
  m_recruiting->Begin(character);
  m_recruiting->BeginWith(soldierName);
  RefreshElements();
}

bool CDialogWindow::OnCommand(bool secondary, int32_t command, int32_t parameter) {
  if (command == kAnswerCommand) {
    // The parameter is the index of the answer. True means the talk goes on, so the new texts are
    // shown at once; false falls through to the base window's command.
    if (m_current != nullptr && m_current->OnAnswer(parameter)) {
      RefreshElements();
      return true;
    }
    return COverlayWindow::OnCommand(secondary, 416, 0);
  }
  return COverlayWindow::OnCommand(secondary, command, parameter);
}

// The current conversation stays set after closing; only its voice and the call's sounds are
// stopped.
void CDialogWindow::OnClose() {
  if (COverlayWindow::m_desktop != nullptr) {
    COverlayWindow::m_desktop->StopSound(kLineSound);
    COverlayWindow::m_desktop->StopSound(kHangUpSound);
  }
  if (m_current != nullptr) m_current->StopVoice();
}

bool CDialogWindow::Update(CUIControls& input, float seconds) {
  const bool result = COverlayWindow::Update(input, seconds);
  // The conversation stands still while the overlay fades, so its waits count only time when it is
  // fully shown.
  if (m_fade.state != CUIFade::kShown || m_current == nullptr) return result;
  const bool live = m_current->HasLivePortrait() && m_current->IsConnected();
  if (live) {
    // The effect fades with the window: at an alpha of 0.5 its strength is 0.175.
    m_glitch.m_intensity = GetAlpha() * kGlitchStrength;
    const uint32_t side = m_hiringPortrait ? kHiringPortraitSize : 1u;
    m_glitch.m_area = m_table.GetRect(kPortraitOther);
    m_glitch.Update(seconds, CUIRect{0, 0, int16_t(side), int16_t(side)});
  }
  // Advanced before the conversation's own Update, which compares it with its waits and sets it
  // back to zero when a step is taken.
  m_current->m_lineTimer += seconds;
  m_current->Update(seconds);
  RefreshElements();
  return result;
}

// Copies the whole state of the current conversation to the elements and keeps nothing of its own,
// so it may be called after any change.
void CDialogWindow::RefreshElements() {
  if (m_current == nullptr) return;
  for (int n = 0; n < 2; ++n) {
    const std::u16string& answer = m_current->GetAnswer(n);
    // An empty answer hides its button. Answers 0 and 1 map to kOption1 and kOption2, so a lone
    // closing answer at index 1 uses the second button.
    m_table.Show(kOption1 + uint32_t(n), !answer.empty());
    if (!answer.empty()) m_table.SetText(kOption1 + uint32_t(n), answer);
  }
  // The order has to follow CDialog's numbering of its texts, because n indexes both.
  const uint32_t elements[CDialog::kTextCount] = {kNameOther, kText, kStatusText};
  for (int n = 0; n < CDialog::kTextCount; ++n) {
    m_table.Show(elements[n], m_current->IsShown(n));
    m_table.SetText(elements[n], m_current->GetText(n));
  }
  // Before the connection no head is shown; afterwards RenderOffscreen makes the element visible.
  // The ringing image below may show it again.
  if (!m_current->IsConnected()) m_table.Show(kPortraitOther, false);
  // The telephone rings: the portrait shows the ringing handset.
  if (m_current->HasLivePortrait() && !m_current->IsConnected() && m_current == m_hiring.get() &&
      m_hiring->GetStage() < CDialogHiring::kTalking)
    ShowRing(m_current->m_lineTimer);
}

void CDialogWindow::ShowRing(float t) {
  const CUITemplates* templates =
      COverlayWindow::m_desktop ? COverlayWindow::m_desktop->GetTemplates() : nullptr;
  CUIWindowElement* element = m_table.GetWindow(kPortraitOther);
  if (templates == nullptr || element == nullptr) return;
  // Switches between images 366 and 367 every half second: at t = 0.7 the floor of 1.4 is 1, which
  // gives 367.
  const int32_t id = kRingImage + int32_t(std::floor(2.0f * t)) % 2;
  if (const CUIStyleImage* image = CUITemplatesLookup::GetImage(id, *templates))
    m_table.SetImage(kPortraitOther, image->texture, image->source);
  // The two sines keep the wave between 0 and 1, and their different speeds make the pulse uneven.
  // At t = 0 it is 0.5, so the shift is 13 and the tint 0xFFF2F2FF: the lowest channel stays full
  // while the other two dim.
  const float wave = 0.5f + 0.25f * std::sin(4.71f * t) + 0.25f * std::sin(0.4f * t);
  const int shift = int(std::clamp(wave, 0.0f, 1.0f) * float(kRingTintSteps));
  const uint32_t channel = uint32_t(255 - shift);
  const uint32_t tint = 0xFF000000u | (channel << 16) | (channel << 8) | uint32_t(255);
  element->m_imageColour = CUITextColor(tint);
  // RefreshElements has just hidden the element, so it has to be shown again here.
  m_table.Show(kPortraitOther, true);
}

void CDialogWindow::RenderOffscreen(float seconds) {
  if (m_current == nullptr || !m_current->IsConnected()) return;
  CPortraitRenderer* portrait = GetPortraitFor(*m_current);
  const CDialogSources sources = GetSources();
  if (portrait == nullptr || sources.characters == nullptr) return;
  float time = seconds;
  // A live head is given no time until more than kLiveStep has gathered, then all of it at once,
  // so it jerks but keeps pace. With frames of 0.05 seconds three pass 0 and the fourth passes
  // 0.2.
  if (m_current->HasLivePortrait()) {
    m_renderTimer += seconds;
    time = 0.0f;
    if (m_renderTimer > kLiveStep) {
      time = m_renderTimer;
      m_renderTimer = 0.0f;
    }
  }
  portrait->Render(*sources.characters, time);
  ++m_portraitRenders;
  if (CDspTexture* texture = portrait->GetTexture()) {
    const int16_t w = int16_t(texture->GetDescription().width);
    // The width serves for both sides, as both renderers are created square. The colour set below
    // replaces the tint that ShowRing left on the element.
    m_table.SetImage(kPortraitOther, texture, CUIRect{0, 0, w, w});
    if (CUIWindowElement* element = m_table.GetWindow(kPortraitOther))
      element->m_imageColour = CUITextColor();
  }
  m_table.Show(kPortraitOther, true);
}

void CDialogWindow::Draw(CUIDisplay& display) {
  COverlayWindow::Draw(display);
  if (m_current == nullptr || !m_current->HasLivePortrait() || !m_current->IsConnected() || !m_hiringPortrait)
    return;
  const CUIWindowElement* element = m_table.GetWindow(kPortraitOther);
  const uint8_t layer = element ? element->m_layer : uint8_t(kLayer);
  // Two layers above the portrait, capped at 255 so that the sum does not wrap in its 8 bits.
  m_glitch.Draw(m_hiringPortrait->GetTexture(), display, uint8_t(std::min(255, layer + kGlitchLayers)));
}

}  // namespace Client::Interface
