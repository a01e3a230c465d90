/*
 * Holds a style's colours and images in maps keyed by state or slot, and owns the text output that
 * draws with them. The constructor sends its default colours through SetTextColor, so the output's
 * inline table is filled from the start.
 */
#include "engine/ui/CUIStyle.h"

namespace {

constexpr uint32_t Argb(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  return a << 24 | r << 16 | g << 8 | b;
}

const CUITextColor kDefaultRecord;

}  // namespace

CUIStyle::CUIStyle(CUIDisplay* display, const CUIFont* font)
    : m_font(font), m_output(std::make_unique<CUIFontOutput>(font, int16_t(14), display, char16_t(0))) {
  m_lineHeight = m_output->GetLineHeight();
  // -1 marks an event without a sound.
  for (int32_t& sound : m_sounds) sound = -1;
  SetTextColor(0, CUITextColor(Argb(128, 128, 128, 255)));
  SetTextColor(1, CUITextColor(Argb(224, 224, 224, 255)));
  SetTextColor(2, CUITextColor(Argb(255, 255, 255, 255)));
  SetTextColor(3, CUITextColor(Argb(96, 96, 96, 160)));
  for (int32_t state = kUIStateInline1; state < kUIStateInline1 + 3; ++state)
    SetTextColor(state, CUITextColor(Argb(0, 255, 255, 255)));
}

CUIStyle::~CUIStyle() = default;

void CUIStyle::SetTextColor(int32_t state, const CUITextColor& colour) {
  m_colours[state] = colour;
  // The output's entry 0 is its current colour, hence the + 1: state 16 lands in entry 2.
  if (state >= kUIStateInline1 && state < kUIStateInline1 + 3)
    m_output->m_colours[state - kUIStateInline1 + 1] = colour;
}

const CUITextColor& CUIStyle::GetTextColor(int32_t state) const {
  const auto it = m_colours.find(state);
  return it != m_colours.end() ? it->second : kDefaultRecord;
}

CDspTexture* CUIStyle::GetImage(int32_t slot, CUIRect& source) const {
  const auto it = m_images.find(slot);
  // On a null return source keeps the caller's value.
  if (it == m_images.end() || it->second.texture == nullptr) return nullptr;
  source = it->second.source;
  return it->second.texture;
}
