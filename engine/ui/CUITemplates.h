// The template library "interface.cui": named ids, interface sounds, text colours, fonts, textures,
// images, styles and the templates of every screen. Registers its resources with the desktop and makes
// a template's elements through a screen's visitor.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/CBaseStream.h"
#include "engine/ui/CUIStyle.h"
#include "engine/ui/CUITextColor.h"
#include "engine/ui/CUIWindowTemplate.h"

class CBaseProgress;
class CUIDesktop;
class CUITemplatesVisitor;

class CUITemplates {
 public:
  // Window records nest at most this deep; a deeper library is refused.
  static constexpr int kMaxDepth = 64;

  struct NamedFile {
    std::string name;  // lower-case
    std::string file;  // as written
  };
  struct Image {
    int32_t textureId = -1;
    CUIRect source;
  };
  struct StateColour {
    int32_t state = 0;
    CUITextColor colour;
  };
  struct Style {
    std::string name;
    int32_t fontId = -1;
    int16_t fontSize = 14, lineHeight = 0;
    uint8_t horizontal = 0, vertical = 1, effect = 0;
    CUIPoint effectOffset, frameBorder{2, 2};
    std::vector<StateColour> colours;
    std::vector<std::pair<int32_t, int32_t>> imageSlots;  // slot, image id
    std::vector<std::pair<int16_t, int32_t>> sounds;      // event, sound id
  };
  struct Hotkey {
    int32_t command = 0, parameter = 0, keyCode = -1;
  };
  struct Template {
    std::vector<std::unique_ptr<CUIWindowTemplate>> windows;
    std::vector<Hotkey> hotkeys;
  };

  CUITemplates() = default;
  // The library file: a missing or unreadable one takes the file system's fatal path, naming the file,
  // and leaves the library empty.
  explicit CUITemplates(const std::string& path);
  ~CUITemplates();

  // Reads the eight sections; false (and an empty library) when the data is cut short, a count or length
  // passes the bytes left, or records nest deeper than kMaxDepth.
  bool Load(CBaseStreamIn& in);
  void Clear();
  // What the last Load found wrong (the section and where); empty after a good one.
  const std::string& GetLoadError() const { return m_loadError; }

  int32_t FindIdByName(const std::string& name) const;
  // Registers sounds, fonts (under dataFolder), textures and styles with the desktop, advancing the
  // progress once per sound, font and texture; false when a font or texture failed.
  bool CreateResources(CBaseProgress* progress, CUIDesktop& desktop, const std::string& dataFolder);
  bool Instantiate(int32_t templateId, CUITemplatesVisitor& visitor, CUIWindow* parent,
                   int layerOffset) const;
  uint32_t GetWindowCount(int32_t templateId) const;
  // The highest layer of template 54's top-level records, 0 without it.
  uint8_t GetHighestLayer() const;

  const CUITextColor* FindTextColor(int32_t id) const;
  const CUIStyleImage* FindResolvedImage(int32_t id) const;
  const std::map<int32_t, Template>& GetTemplates() const { return m_templates; }
  const std::map<int32_t, std::string>& GetSounds() const { return m_sounds; }
  const std::map<int32_t, NamedFile>& GetFonts() const { return m_fonts; }
  const std::map<int32_t, NamedFile>& GetTextures() const { return m_textures; }
  const std::map<int32_t, Style>& GetStyles() const { return m_styles; }
  const std::map<int32_t, Image>& GetImages() const { return m_images; }

 private:
  struct NamedId {
    int32_t id;
    std::string name, second;
  };

  std::string m_loadError;
  std::vector<NamedId> m_namedIds;  // file order
  std::map<int32_t, std::string> m_sounds;
  std::map<int32_t, CUITextColor> m_colours;
  std::map<int32_t, NamedFile> m_fonts;
  std::map<int32_t, NamedFile> m_textures;
  std::map<int32_t, Image> m_images;
  std::map<int32_t, Style> m_styles;
  std::map<int32_t, std::string> m_styleNames;
  std::map<int32_t, CUIStyleImage> m_resolved;
  std::map<int32_t, Template> m_templates;
};
