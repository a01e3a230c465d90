#include "engine/ui/CUIDisplay.h"

void CUIDisplay::AddText(const std::string& font, int size, const std::string& text, float x, float y,
                         uint32_t colour) {
  CUIDrawItem item;
  item.kind = CUIDrawItem::kText;
  item.font = font;
  item.size = size;
  item.text = text;
  item.x = x;
  item.y = y;
  item.colour = colour;
  m_items.push_back(std::move(item));
}

void CUIDisplay::AddPicture(const std::string& texture, float x, float y, float width, float height,
                            uint32_t colour) {
  CUIDrawItem item;
  item.kind = CUIDrawItem::kPicture;
  item.text = texture;
  item.x = x;
  item.y = y;
  item.width = width;
  item.height = height;
  item.colour = colour;
  m_items.push_back(std::move(item));
}

size_t CUIDisplay::Flush() {
  ++m_flushes;
  return m_items.size();
}
