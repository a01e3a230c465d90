#include "engine/ui/CUIDesktop.h"

#include <cctype>

#include "engine/input/CCntrlMain.h"
#include "engine/ui/CUIDragDropItem.h"

CUIDesktop::CUIDesktop(const CUIRect& rect, uint16_t glyphQuads, uint16_t imageQuads, uint16_t lines,
                       uint16_t fourth)
    : CUIWindow(rect.left, rect.top, rect.right, rect.bottom, kUIInputTransparent),
      m_controls(CCntrlMain::Get()),
      m_display(glyphQuads, imageQuads, lines, fourth) {}

// The tree goes first: its windows may still reach the display and the input state while they close.
CUIDesktop::~CUIDesktop() { DestroyBase(); }

void CUIDesktop::PreRender(CUIDisplay&) {}
void CUIDesktop::PostRender(CUIDisplay&) {}

void CUIDesktop::Tick(float seconds) {
  m_controls.m_device = CCntrlMain::Get();
  m_controls.Update();
  if (m_controls.IsDragging()) m_controls.m_item->m_age += seconds;
  Update(m_controls, seconds);
}

void CUIDesktop::RenderAll(uint32_t width, uint32_t height) {
  PreRender(m_display);
  Render(m_display, 0);
  if (m_controls.IsDragging()) {
    m_display.SetLayer(m_display.GetHighestLayer());
    m_controls.m_item->Draw(m_display);
  }
  PostRender(m_display);
  m_display.Flush(float(width), float(height));
}

namespace {

std::string LowerName(const std::string& name) {
  std::string lower = name;
  for (char& c : lower) c = char(std::tolower(uint8_t(c)));
  return lower;
}

}  // namespace

void CUIDesktop::AddFont(const std::string& name, std::unique_ptr<CUIFont> font) {
  if (!font || GetFont(name) != nullptr) return;
  m_fonts.push_back({LowerName(name), std::move(font)});
}

CUIFont* CUIDesktop::GetFont(const std::string& name) const {
  const std::string lower = LowerName(name);
  for (const NamedFont& entry : m_fonts)
    if (entry.name == lower) return entry.font.get();
  return nullptr;
}
