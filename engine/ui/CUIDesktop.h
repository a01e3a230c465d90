// The interface's desktop: the input-transparent root window of the interface, with the input state it
// passes down the tree, the display its drawing is collected in, the key names of the player's language
// and the resources every screen shares by name: fonts, styles, textures, text tables and sounds.
// Ticked and drawn once a frame.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/CMatMatrix44.h"
#include "engine/ui/CUIControls.h"
#include "engine/ui/CUIDisplay.h"
#include "engine/ui/CUIFont.h"
#include "engine/ui/CUIText.h"
#include "engine/ui/CUIWindow.h"

class CDspTexture;
class CSndSound;
class CUIStyle;

class CUIDesktop : public CUIWindow {
 public:
  static constexpr int kSoundVoices = 4;

  // The four capacities of the display: glyph quads, image quads, lines and a fourth it does not use.
  // The key names are loaded for the system's language.
  CUIDesktop(const CUIRect& rect, uint16_t glyphQuads, uint16_t imageQuads, uint16_t lines, uint16_t fourth);
  ~CUIDesktop() override;

  bool GetKeyName(int32_t keyCode, std::u16string& out) override;
  void PlaySound(int32_t sound) override;
  virtual void PreRender(CUIDisplay& display);
  virtual void PostRender(CUIDisplay& display);

  // Input and update of the whole tree, once a frame before the game is updated.
  virtual void Tick(float seconds);
  // Draws the tree (and a dragged item) and flushes the display into a target of that size.
  virtual void RenderAll(uint32_t width, uint32_t height);

  CUIDisplay& GetDisplay() { return m_display; }
  CUIControls& GetControls() { return m_controls; }
  int GetWidth() const { return m_right - m_left; }
  int GetHeight() const { return m_bottom - m_top; }

  // The key names of a language index (an index outside the language table reads English).
  void LoadKeyNames(int languageIndex);
  // The key's name: true with the text when the code has one, false with text 0 when it has none.
  bool KeyCodeToName(int32_t keyCode, std::u16string& out) const;

  // Names of fonts, styles and textures are compared without case; a name or id registered twice keeps
  // its first object.
  bool LoadFont(const std::string& name, const std::string& path);
  void AddFont(const std::string& name, std::unique_ptr<CUIFont> font);
  CUIFont* FindFont(const std::string& name) const;
  CUIFont* GetFont(const std::string& name) const { return FindFont(name); }
  // A texture whose file does not load stays registered and draws nothing.
  bool RegisterTexture(const std::string& name, const std::string& file);
  CDspTexture* FindTexture(const std::string& name) const;
  // The style of the name, created on first use over the named font.
  CUIStyle* CreateStyle(const std::string& name, const std::string& fontName);
  CUIStyle* GetStyle(const std::string& name) const;
  CUIStyle* GetStyleByName(const char* name) const { return name ? GetStyle(name) : nullptr; }
  bool LoadTextTable(const std::string& path, const std::string& languageCode, int32_t contextId);
  void AddTextTable(int32_t contextId, std::unique_ptr<CUIText> table);
  CUIText* GetTextTable(int32_t contextId) const;
  // Four voices of the sound in group 0; a name the sound system lacks gives fewer.
  void LoadSound(int32_t id, const std::string& name);
  void StopSound(int32_t id);
  const std::vector<CSndSound*>* GetSoundVoices(int32_t id) const;

  // The point times the matrix (row vector), as pixels of the window's size: the centre plus the half
  // size times x'/|w'| and -y'/|w'|, each within -32000..32000.
  static CUIPoint ProjectToScreen(const CMatMatrix44& matrix, const CMatVector3& point,
                                  const CUIWindow& window);

 private:
  CUIControls m_controls;
  int m_languageIndex = 0;
  std::unique_ptr<CUIText> m_keyNames;
  std::map<std::string, std::unique_ptr<CUIFont>> m_fonts;
  std::map<std::string, std::unique_ptr<CUIStyle>> m_styles;
  std::map<std::string, std::unique_ptr<CDspTexture>> m_textures;
  std::map<int32_t, std::unique_ptr<CUIText>> m_textTables;
  std::map<int32_t, std::vector<CSndSound*>> m_sounds;
  CUIDisplay m_display;
};

// The lower-cased name, as resources are keyed.
std::string UILowerName(const std::string& name);
