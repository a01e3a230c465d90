/*
 * Forms the root of the window tree and owns what its windows share: fonts, textures, styles, text
 * tables and sound voices. Each frame, Tick reads the input and updates the tree, and RenderAll
 * draws the tree, then a dragged item, then flushes. Font, texture and style names are lowercased
 * for storing and finding, so case does not matter. The first entry under a key stays and later
 * ones are ignored. Fonts have to be registered before the styles that name them, because a style
 * looks its font up once, when it is created.
 */
#include "engine/ui/CUIDesktop.h"

#include <cctype>
#include <cmath>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseSystemInfo.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/CDspTextures.h"
#include "engine/input/CCntrlMain.h"
#include "engine/sound/CSndMain.h"
#include "engine/sound/CSndSound.h"
#include "engine/ui/CUIDragDropItem.h"
#include "engine/ui/CUIStyle.h"

// The built-in key-name table, generated from resources/keynames.txt.
extern const unsigned char kUIKeyNames[];
extern const unsigned kUIKeyNamesSize;

std::string UILowerName(const std::string& name) {
  std::string lower = name;
  // The cast matters: tolower is undefined for negative values, which a plain char above 127 can
  // be.
  for (char& c : lower) c = char(std::tolower(uint8_t(c)));
  return lower;
}

CUIDesktop::CUIDesktop(const CUIRect& rect, uint16_t glyphQuads, uint16_t imageQuads, uint16_t lines,
                       uint16_t fourth)
    : CUIWindow(rect.left, rect.top, rect.right, rect.bottom, kUIInputTransparent),
      m_controls(CCntrlMain::Get()),
      m_display(glyphQuads, imageQuads, lines, fourth) {
  const CBaseSystemInfo* info = CBaseSystemInfo::Instance();
  LoadKeyNames(info ? info->GetLanguageIndex() : 0);
}

CUIDesktop::~CUIDesktop() {
  m_keyNames.reset();
  // Styles hold plain pointers to fonts, so they go first.
  m_styles.clear();
  m_fonts.clear();
  m_textures.clear();
  m_textTables.clear();
  // Voices belong to the sound system's templates: released only while it still stands.
  if (CSndMain::Get() != nullptr)
    for (auto& [id, voices] : m_sounds)
      for (CSndSound* voice : voices)
        if (voice->DropRef()) delete voice;
  // The map holds bare pointers, so clearing it frees no voice.
  m_sounds.clear();
  // The tree goes last: its windows may still reach the display and the input state while they close.
  DestroyBase();
}

void CUIDesktop::PreRender(CUIDisplay&) {}
void CUIDesktop::PostRender(CUIDisplay&) {}

void CUIDesktop::Tick(float seconds) {
  // The device is fetched anew each frame, so one created or destroyed after the desktop is
  // noticed.
  m_controls.m_device = CCntrlMain::Get();
  m_controls.Update();
  // This follows the controls' update, which may just have ended the drag and reset the age.
  if (m_controls.IsDragging()) m_controls.m_item->m_age += seconds;
  Update(m_controls, seconds);
}

void CUIDesktop::RenderAll(uint32_t width, uint32_t height) {
  PreRender(m_display);
  Render(m_display, 0);
  if (m_controls.IsDragging()) {
    // The dragged item goes on the highest layer in use, above the windows drawn before it.
    m_display.SetLayer(m_display.GetHighestLayer());
    m_controls.m_item->Draw(m_display);
  }
  PostRender(m_display);
  m_display.Flush(float(width), float(height));
}

void CUIDesktop::LoadKeyNames(int languageIndex) {
  m_languageIndex = languageIndex;
  CBaseMemoryStreamIn in(kUIKeyNames, kUIKeyNamesSize, false, false);
  // A new table replaces the old one, so this can be called again to change the language.
  m_keyNames = std::make_unique<CUIText>(in, GetLanguageCode(languageIndex, true));
}

namespace {

// The text id of a key code: keys 0..53 and 55..100, the mouse buttons 102..107 and the first pad's
// buttons 129..144; -1 for a code without a name.
int KeyTextId(int32_t code) {
  // The ranges map onto text ids 1..122 without a gap: 0..53 to 1..54, 55..100 to themselves,
  // 102..107 to 101..106 and 129..144 to 107..122. Id 0 is left for codes without a name.
  if (code >= 0 && code <= 53) return code + 1;
  if (code >= 55 && code <= 100) return code;
  if (code >= 102 && code <= 107) return code - 1;
  if (code >= 129 && code <= 144) return code - 22;
  return -1;
}

}  // namespace

bool CUIDesktop::KeyCodeToName(int32_t keyCode, std::u16string& out) const {
  const int id = KeyTextId(keyCode);
  // A code without a name still fills the output, with text 0; only the return value tells the two
  // apart.
  out = m_keyNames->GetText(id < 0 ? 0u : uint32_t(id));
  return id >= 0;
}

bool CUIDesktop::GetKeyName(int32_t keyCode, std::u16string& out) { return KeyCodeToName(keyCode, out); }

bool CUIDesktop::LoadFont(const std::string& name, const std::string& path) {
  if (FindFont(name) == nullptr) AddFont(name, std::make_unique<CUIFont>(path));
  return true;
}

void CUIDesktop::AddFont(const std::string& name, std::unique_ptr<CUIFont> font) {
  if (font) m_fonts.emplace(UILowerName(name), std::move(font));
}

CUIFont* CUIDesktop::FindFont(const std::string& name) const {
  const auto it = m_fonts.find(UILowerName(name));
  return it != m_fonts.end() ? it->second.get() : nullptr;
}

bool CUIDesktop::RegisterTexture(const std::string& name, const std::string& file) {
  const std::string key = UILowerName(name);
  if (m_textures.count(key)) return true;
  // A full mip chain at the file's own size (texel rectangles address it); without a texture manager
  // (headless tools) the name is kept with an empty texture.
  m_textures.emplace(key, CDspTextures::Get() != nullptr
                              ? std::make_unique<CDspStdTexture>(file.c_str(), 0, 128u, 26)
                              : std::make_unique<CDspTexture>());
  return true;
}

CDspTexture* CUIDesktop::FindTexture(const std::string& name) const {
  const auto it = m_textures.find(UILowerName(name));
  return it != m_textures.end() ? it->second.get() : nullptr;
}

CUIStyle* CUIDesktop::CreateStyle(const std::string& name, const std::string& fontName) {
  // An existing style is returned as it is, and the font name is then not looked at. For a new
  // style with an unknown font, the font pointer is null.
  const std::string key = UILowerName(name);
  auto it = m_styles.find(key);
  if (it == m_styles.end())
    it = m_styles.emplace(key, std::make_unique<CUIStyle>(&m_display, FindFont(fontName))).first;
  return it->second.get();
}

CUIStyle* CUIDesktop::GetStyle(const std::string& name) const {
  const auto it = m_styles.find(UILowerName(name));
  return it != m_styles.end() ? it->second.get() : nullptr;
}

bool CUIDesktop::LoadTextTable(const std::string& path, const std::string& languageCode, int32_t contextId) {
  if (!m_textTables.count(contextId))
    m_textTables.emplace(contextId, std::make_unique<CUIText>(path, languageCode));
  return true;
}

void CUIDesktop::AddTextTable(int32_t contextId, std::unique_ptr<CUIText> table) {
  if (table) m_textTables.emplace(contextId, std::move(table));
}

CUIText* CUIDesktop::GetTextTable(int32_t contextId) const {
  const auto it = m_textTables.find(contextId);
  return it != m_textTables.end() ? it->second.get() : nullptr;
}

void CUIDesktop::LoadSound(int32_t id, const std::string& name) {
  if (m_sounds.count(id)) return;
  // The entry is made before the sound system is checked, so without one the id keeps an empty
  // list that PlaySound passes over in silence.
  std::vector<CSndSound*>& voices = m_sounds[id];
  CSndMain* main = CSndMain::Get();
  for (int i = 0; main != nullptr && i < kSoundVoices; ++i) {
    // Several voices of one sound let it overlap itself, for instance on quick repeated clicks.
    CSndSound* voice = main->CreateSound(name, false, 0, kSoundVoices);
    if (!voice) continue;
    voice->SetGroup(0);
    voices.push_back(voice);
  }
}

void CUIDesktop::PlaySound(int32_t sound) {
  if (sound == -1) return;
  const auto it = m_sounds.find(sound);
  if (it == m_sounds.end()) return;
  // The first idle voice plays; when all are busy the request is dropped and no running voice is
  // cut off.
  for (CSndSound* voice : it->second) {
    if (voice->IsPlaying()) continue;
    voice->Play(false, false, 0);
    return;
  }
}

void CUIDesktop::StopSound(int32_t id) {
  const auto it = m_sounds.find(id);
  if (it == m_sounds.end()) return;
  for (CSndSound* voice : it->second) voice->Stop(0);
}

const std::vector<CSndSound*>* CUIDesktop::GetSoundVoices(int32_t id) const {
  const auto it = m_sounds.find(id);
  return it != m_sounds.end() ? &it->second : nullptr;
}

namespace {

// The half size plus half size times ratio, within -32000..32000. Where the weight is 0 the ratio is
// unbounded: the bound of the numerator's sign, or the centre when the numerator is 0 as well; a
// not-a-number never reaches the integer.
int16_t ProjectAxis(float half, float numerator, float weight) {
  constexpr float kBound = 32000.0f;
  // With half 400, numerator 1 and weight 2 this gives 600. Dividing by the absolute weight keeps
  // a point with negative weight on the side its numerator names. Numerator 1 over weight 0 is
  // infinite and ends at 32000.
  const float value = half + half * numerator / std::fabs(weight);
  // Not-a-number fails both comparisons below and would reach the integer cast, which is undefined
  // for it, so it is sorted out first.
  if (std::isnan(value)) return int16_t(numerator > 0 ? kBound : numerator < 0 ? -kBound : half);
  return int16_t(value > kBound ? kBound : value < -kBound ? -kBound : value);
}

}  // namespace

CUIPoint CUIDesktop::ProjectToScreen(const CMatMatrix44& matrix, const CMatVector3& point,
                                     const CUIWindow& window) {
  const CMatVector4 p = matrix.TransformPoint(point);
  const CUIRect rect = window.GetRect();
  const float hw = float(rect.right - rect.left) * 0.5f, hh = float(rect.bottom - rect.top) * 0.5f;
  // The y axis is flipped because window coordinates grow downwards. The result counts from the
  // window's own corner, as left and top are not added: in an 800 x 600 window, x 1, y 1 and w 2
  // give 600, 150.
  return {ProjectAxis(hw, p.x, p.w), ProjectAxis(hh, -p.y, p.w)};
}
