// The base of the three conversations of the dialogue overlay: the character talked to, his spoken lines
// (voice, portrait animation and text), the two answers and the name, spoken and status texts the window
// shows.
#pragma once

#include <cstdint>
#include <string>

namespace Game::BK {
class CAudio;
class CCharacterResources;
}  // namespace Game::BK
namespace Logic::BK {
class CSystem;
class CWorld;
class CWorldCharacter;
}  // namespace Logic::BK

namespace Client::Interface {

class CDesktop;
class CPortraitRenderer;

// What a conversation reaches of the running game. The window takes it from the desktop's game unless a
// test hands in its own.
struct CDialogSources {
  Logic::BK::CSystem* rules = nullptr;
  Game::BK::CAudio* audio = nullptr;
  Game::BK::CCharacterResources* characters = nullptr;
};

class CDialogWindow;

class CDialog {
 public:
  enum EText : int { kName = 0, kSpoken, kStatus, kTextCount };
  static constexpr int32_t kNoVoice = -1;

  explicit CDialog(CDialogWindow& window) : m_window(window) {}
  virtual ~CDialog() = default;
  CDialog(const CDialog&) = delete;
  CDialog& operator=(const CDialog&) = delete;

  // True keeps the dialogue open.
  virtual bool OnAnswer(int32_t answer) = 0;
  virtual void Start() = 0;
  virtual void Update(float seconds) = 0;

  // Takes the character's name and voice, puts him on the portrait and shows his name, then Start.
  void Begin(Logic::BK::CWorldCharacter& character);
  // The character's recorded line of the key (21..37) and variant (-1 any): its seconds, -1 when the voice
  // has no such recording, 0 for another key or a character without voice. The portrait talks for as long
  // and the spoken text becomes the line's character text.
  float PlayLine(int32_t key, int32_t variant = -1);
  void StopVoice();

  CDialogSources GetSources() const;
  CDesktop* GetDesktop() const;
  Logic::BK::CWorld* GetWorld() const;
  CPortraitRenderer* GetPortrait() const;
  const std::u16string& MainText(int32_t id) const;
  const std::u16string& CharacterText(int32_t id) const;

  Logic::BK::CWorldCharacter* GetCharacter() const { return m_character; }
  int32_t GetVoice() const { return m_voice; }
  const std::string& GetName() const { return m_name; }
  const std::u16string& GetAnswer(int n) const { return m_answers[n & 1]; }
  const std::u16string& GetText(int n) const { return m_texts[n]; }
  bool IsShown(int n) const { return m_shown[n]; }
  bool IsConnected() const { return m_connected; }
  bool HasLivePortrait() const { return m_livePortrait; }
  void ClearAnswers() { m_answers[0].clear(), m_answers[1].clear(); }

  // Seconds since the last step; the window advances it.
  float m_lineTimer = 0.0f;

 protected:
  void SetPortraitTalk(int32_t kind, float seconds);
  void SetPortraitIdle(int32_t kind);
  void SetPortraitLighting(uint32_t preset);

  CDialogWindow& m_window;
  Logic::BK::CWorldCharacter* m_character = nullptr;
  int32_t m_voice = kNoVoice;
  std::string m_name = "<nobody>";
  std::u16string m_answers[2];
  std::u16string m_texts[kTextCount];
  bool m_shown[kTextCount] = {};
  bool m_connected = false;
  bool m_livePortrait = false;
};

std::u16string WideName(const std::string& name);

}  // namespace Client::Interface
