/*
 * Shared base of the conversations: it holds the character, his voice and the texts to show, and
 * reaches the game through the window. Begin resets the state and then calls the derived Start,
 * which may already play lines. PlayLine ties sound, portrait animation and spoken text together
 * by looking the line's key up in one table.
 */
#include "game/client/interface/dialog/CDialog.h"

#include "game/client/interface/CDesktop.h"
#include "game/client/interface/dialog/CDialogWindow.h"
#include "game/client/interface/elements/CPortraitRenderer.h"
#include "game/game/tactical/CAudio.h"
#include "game/logic/data/CCharacterDefinition.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldCharacter.h"

namespace Client::Interface {

namespace {

struct SLineRow {
  // A row holds the line key, the speech kind for the portrait and the base text ids, to which the
  // voice number is added.
  int32_t key;
  int32_t talk;
  int32_t text[2];  // even (or any) variant, odd variant
};

// The keys are the voice's line kinds.
constexpr SLineRow kLines[] = {
    {21, 6, {614, 614}},   {31, 8, {4910, 0}},    {32, 8, {4809, 0}},    {23, 8, {1220, 1220}},
    {24, 9, {1018, 1018}}, {25, 9, {715, 715}},   {26, 8, {816, 816}},   {27, 8, {917, 917}},
    {28, 9, {1119, 1119}}, {30, 8, {1523, 1624}}, {33, 9, {1725, 1826}}, {34, 7, {1321, 1422}},
    {35, 7, {2430, 2430}}, {36, 9, {2229, 2229}}, {37, 6, {2028, 2028}},
};

const SLineRow* FindLine(int32_t key) {
  for (const SLineRow& row : kLines)
    if (row.key == key) return &row;
  return nullptr;
}

}  // namespace

std::u16string WideName(const std::string& name) {
  std::u16string wide;
  // Going through unsigned char keeps bytes above 127 from being sign-extended: 0xE4 becomes
  // U+00E4, not U+FFE4. Each byte becomes one code unit; multi-byte encodings are not decoded.
  for (unsigned char c : name) wide.push_back(char16_t(c));
  return wide;
}

CDialogSources CDialog::GetSources() const { return m_window.GetSources(); }
CDesktop* CDialog::GetDesktop() const { return m_window.GetDesktop(); }
CPortraitRenderer* CDialog::GetPortrait() const { return m_window.GetPortraitFor(*this); }

Logic::BK::CWorld* CDialog::GetWorld() const {
  Logic::BK::CSystem* rules = GetSources().rules;
  return rules ? rules->GetWorld() : nullptr;
}

const std::u16string& CDialog::MainText(int32_t id) const {
  // The result is a reference, so the empty fallback has to outlive the call.
  static const std::u16string kNone;
  return GetDesktop() ? GetDesktop()->GetText(kTextMain, id) : kNone;
}

const std::u16string& CDialog::CharacterText(int32_t id) const {
  static const std::u16string kNone;
  return GetDesktop() ? GetDesktop()->GetText(kTextCharacter, id) : kNone;
}

void CDialog::Begin(Logic::BK::CWorldCharacter& character) {
  ClearAnswers();
  for (int n = 0; n < kTextCount; ++n) {
    m_texts[n].clear();
    m_shown[n] = false;
  }
  m_connected = false;
  m_lineTimer = 0.0f;
  // Only the pointer is kept, so the character must outlive the conversation's use of it.
  m_character = &character;
  m_name = character.name.empty() ? "<nobody>" : character.name;
  m_voice = character.GetDefinition().values[Logic::BK::CHARVAL_VOICE_TYPE];
  const CDialogSources sources = GetSources();
  CPortraitRenderer* portrait = GetPortrait();
  if (portrait != nullptr && sources.characters != nullptr && sources.rules != nullptr)
    portrait->SetCharacter(*sources.characters,
                           CPortraitCharacter::From(character, sources.rules->GetConfig()), true);
  m_texts[kName] = WideName(character.name);
  m_shown[kName] = !m_texts[kName].empty();
  // Comes last because Start may call PlayLine, which needs the voice set above.
  Start();
}

float CDialog::PlayLine(int32_t key, int32_t variant) {
  const SLineRow* row = FindLine(key);
  if (row == nullptr || m_voice < 0) return 0.0f;
  Game::BK::CAudio* audio = GetSources().audio;
  const float seconds = audio ? audio->PlayVoice(m_voice, key, variant) : -1.0f;
  SetPortraitTalk(row->talk, seconds);
  // The sign is tested first because -1 is odd in binary and would otherwise pick the second
  // column. Key 30, variant 1 and voice 5 give text 1624 + 5 = 1629.
  const int32_t text = row->text[variant >= 0 && (variant & 1) ? 1 : 0];
  // Set even when no recording played, so the line can still be read.
  m_texts[kSpoken] = CharacterText(text + m_voice);
  return seconds;
}

void CDialog::StopVoice() {
  if (Game::BK::CAudio* audio = GetSources().audio; audio != nullptr && m_voice >= 0)
    audio->StopVoice(m_voice);
}

void CDialog::SetPortraitTalk(int32_t kind, float seconds) {
  CPortraitRenderer* portrait = GetPortrait();
  if (portrait == nullptr || seconds <= 0.0f) return;
  portrait->requestedKind = kind;
  portrait->requestSeconds = seconds;
}

void CDialog::SetPortraitIdle(int32_t kind) {
  if (CPortraitRenderer* portrait = GetPortrait()) portrait->idleKind = kind;
}

void CDialog::SetPortraitLighting(uint32_t preset) {
  if (CPortraitRenderer* portrait = GetPortrait()) portrait->SetLighting(preset);
}

}  // namespace Client::Interface
