// Builds a template library ("interface.cui"): named ids, sounds, text colours, fonts, textures, images,
// styles and templates of window records, in the order the reader takes them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CFmtUIWriter {
 public:
  // Colours are given as 0xAARRGGBB and stored as red, green, blue, alpha.
  struct StateColour {
    int32_t state = 0;
    uint32_t text = 0xFFFFFFFFu, effect = 0xFF000000u;
    uint8_t effectType = 0;
  };
  struct Style {
    int32_t id = 0;
    std::string name;
    int32_t fontId = 0;
    int16_t fontSize = 14, lineHeight = 16;
    uint8_t horizontal = 0, vertical = 1, effect = 0;
    int16_t effectX = 0, effectY = 0, borderWidth = 2, borderHeight = 2;
    std::vector<StateColour> colours;
    std::vector<std::pair<int32_t, int32_t>> imageSlots;  // slot, image id
    std::vector<std::pair<int16_t, int32_t>> sounds;      // event, sound id
  };
  struct Text {
    int32_t id = -1, context = 0;
  };
  struct Window {
    uint8_t layer = 0;
    uint32_t flags = 0;
    int32_t styleId = 0, imageId = -1;
    uint8_t kind = 1, textAlignment = 3;
    std::vector<std::pair<int16_t, int32_t>> properties;
    std::string name;
    uint8_t horizontal = 0, vertical = 0;
    int16_t offsetX = 0, offsetY = 0, width = 1, height = 1;
    Text texts[3];
    int32_t command = 0, parameter = 0;
    std::vector<Window> children;
  };
  struct Hotkey {
    int32_t command = 0, parameter = 0;
    int32_t keys[3] = {-1, -1, -1};
  };
  struct Template {
    int32_t id = 0;
    std::string name;
    std::vector<Window> windows;
    std::vector<Hotkey> hotkeys;
  };

  void AddNamedId(int32_t id, const std::string& name, const std::string& second = {});
  // A record of id -1: four bytes, nothing follows.
  void AddEmptyNamedId() { m_named.push_back({-1, {}, {}}); }
  void AddSound(int32_t id, const std::string& name) { m_sounds.push_back({id, name}); }
  void AddColour(int32_t id, uint8_t effect, uint32_t text, uint32_t effectColour);
  void AddFont(int32_t id, const std::string& name, const std::string& file) {
    m_fonts.push_back({id, name, file});
  }
  void AddTexture(int32_t id, const std::string& name, const std::string& file) {
    m_textures.push_back({id, name, file});
  }
  void AddImage(int32_t id, int32_t textureId, int16_t left, int16_t top, int16_t right, int16_t bottom);
  void AddStyle(const Style& style) { m_styles.push_back(style); }
  void AddTemplate(const Template& entry) { m_templates.push_back(entry); }
  std::string Write() const;
  // The first id that two entries of one kind share ("template 150"), or empty: the library is built from
  // several description files, and a reader keeps only one of two entries.
  std::string FirstDuplicateId() const;

 private:
  struct Named {
    int32_t id;
    std::string name, second;
  };
  struct Sound {
    int32_t id;
    std::string name;
  };
  struct Colour {
    int32_t id;
    uint8_t effect;
    uint32_t text, effectColour;
  };
  struct File {
    int32_t id;
    std::string name, file;
  };
  struct Image {
    int32_t id, textureId;
    int16_t rect[4];
  };
  std::vector<Named> m_named;
  std::vector<Sound> m_sounds;
  std::vector<Colour> m_colours;
  std::vector<File> m_fonts, m_textures;
  std::vector<Image> m_images;
  std::vector<Style> m_styles;
  std::vector<Template> m_templates;
};
