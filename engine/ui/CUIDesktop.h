// The interface's desktop: the input-transparent root window of the interface, with the input state it
// passes down the tree and the display its drawing is collected in. Ticked and drawn once a frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/CUIControls.h"
#include "engine/ui/CUIDisplay.h"
#include "engine/ui/CUIFont.h"
#include "engine/ui/CUIWindow.h"

class CUIDesktop : public CUIWindow {
 public:
  // The four capacities of the display: glyph quads, image quads, lines and a fourth it does not use.
  CUIDesktop(const CUIRect& rect, uint16_t glyphQuads, uint16_t imageQuads, uint16_t lines, uint16_t fourth);
  ~CUIDesktop() override;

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

  // Takes the font under a name compared without case; a name already taken keeps its first font.
  void AddFont(const std::string& name, std::unique_ptr<CUIFont> font);
  // Null for a name not registered.
  CUIFont* GetFont(const std::string& name) const;

 private:
  CUIControls m_controls;
  CUIDisplay m_display;
  struct NamedFont {
    std::string name;  // lower-case
    std::unique_ptr<CUIFont> font;
  };
  std::vector<NamedFont> m_fonts;
};
