// The interface's collected drawing of one frame: text and picture items in the interface's coordinate
// space, gathered by the desktop and the screens and flushed into the current view.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CUIDrawItem {
  enum EKind { kText, kPicture } kind = kText;
  std::string font;  // text: the font name
  int size = 0;      // text: the point size
  std::string text;  // text: the string; picture: the texture name
  float x = 0, y = 0, width = 0, height = 0;
  uint32_t colour = 0xFFFFFFFFu;  // ARGB
};

class CUIDisplay {
 public:
  // Empties the draw batches for a new frame.
  void ClearBatches() { m_items.clear(); }
  void AddText(const std::string& font, int size, const std::string& text, float x, float y, uint32_t colour);
  void AddPicture(const std::string& texture, float x, float y, float width, float height, uint32_t colour);
  // Draws the batches into the current view; answers how many items were drawn.
  size_t Flush();

  const std::vector<CUIDrawItem>& GetItems() const { return m_items; }
  size_t GetFlushCount() const { return m_flushes; }

 private:
  std::vector<CUIDrawItem> m_items;
  size_t m_flushes = 0;
};
