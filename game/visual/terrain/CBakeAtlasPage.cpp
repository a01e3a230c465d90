/*
 * Hands out rectangles of one page and turns them into texture coordinates. Two records describe
 * the same state and must change together: the cell map, where 0 is free and 255 taken, with its
 * free count, and the slot table, whose index is the low half of a handle. Allocate writes both,
 * Free and Reset undo both, and GetRect reads the slot alone.
 */
#include "game/visual/terrain/CBakeAtlasPage.h"

#include <cstring>

#include "engine/display/CDspMain.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/CDspView.h"

namespace PatchGround {

CBakeAtlasPage::CBakeAtlasPage(CDspRendertargetTexture* colour, CDspRendertargetTexture* normal)
    : m_colour(colour), m_normal(normal) {
  if (!m_colour || !m_normal || m_colour->HasFailed() || m_normal->HasFailed()) {
    // With no free cells, every Allocate fails, and the atlas drops the page when it sees this
    // count.
    m_freeCount = 0;
    return;
  }
  CDspMain* display = CDspMain::Get();
  if (display != nullptr) {
    m_colourView = display->CreateTextureView(m_colour.get(), 64, nullptr, 1);
    m_normalView = display->CreateTextureView(m_normal.get(), 64, nullptr, 1);
  }
  if (m_colourView != nullptr) m_colourView->SetNearFar(0, 10);
  if (m_normalView != nullptr) m_normalView->SetNearFar(0, 10);
  m_slots.reserve(50);
  Reset();
}

CBakeAtlasPage::~CBakeAtlasPage() {
  // The views go first: the textures they were made on are members, destroyed only after this
  // body.
  if (m_colourView != nullptr) m_colourView->Release();
  if (m_normalView != nullptr) m_normalView->Release();
}

void CBakeAtlasPage::Reset() {
  std::memset(m_cells, 0, sizeof(m_cells));
  m_freeCount = kCells * kCells;
  // The table keeps its length; its entries are taken again from index 0.
  for (CBakeAtlasSlot& s : m_slots) s.used = 0;
}

int32_t CBakeAtlasPage::Allocate(uint32_t w, uint32_t h, uint32_t widthPixels, uint32_t heightPixels) {
  if (w == 0 || h == 0 || w > kCells || h > kCells || m_freeCount < w * h) return -1;
  // First fit, row by row from the top left. The loop bounds keep the whole rectangle on the page.
  for (uint32_t row = 0; row + h <= kCells; ++row) {
    for (uint32_t column = 0; column + w <= kCells; ++column) {
      bool free = true;
      for (uint32_t y = 0; y < h && free; ++y)
        for (uint32_t x = 0; x < w && free; ++x) free = m_cells[(row + y) * kCells + column + x] == 0;
      if (!free) continue;
      for (uint32_t y = 0; y < h; ++y) std::memset(&m_cells[(row + y) * kCells + column], 255, w);
      m_freeCount -= w * h;
      const CBakeAtlasSlot slot{1,           uint16_t(column),      uint16_t(row),         uint16_t(w),
                                uint16_t(h), uint16_t(widthPixels), uint16_t(heightPixels)};
      // Reusing the lowest unused entry leaves the indices of live slots unchanged. A used slot
      // covers at least one cell, so there are at most 4096 and the index fits the handle's 16
      // bits.
      for (size_t i = 0; i < m_slots.size(); ++i) {
        if (m_slots[i].used == 0) {
          m_slots[i] = slot;
          return int32_t(i);
        }
      }
      m_slots.push_back(slot);
      return int32_t(m_slots.size() - 1);
    }
  }
  return -1;
}

const CBakeAtlasSlot* CBakeAtlasPage::Slot(int32_t handle) const {
  // Read as signed, so the low half of -1 becomes index -1 and is refused.
  const int16_t index = int16_t(uint16_t(uint32_t(handle) & 0xFFFFu));
  if (index < 0 || size_t(index) >= m_slots.size() || m_slots[size_t(index)].used == 0) return nullptr;
  return &m_slots[size_t(index)];
}

void CBakeAtlasPage::Free(int32_t handle) {
  const CBakeAtlasSlot* found = Slot(handle);
  // A second Free of the same handle ends here, unless the slot has been handed out again
  // meanwhile.
  if (found == nullptr) return;
  CBakeAtlasSlot& s = m_slots[size_t(found - m_slots.data())];
  for (uint32_t y = 0; y < s.heightCells; ++y)
    std::memset(&m_cells[(s.row + y) * kCells + s.column], 0, s.widthCells);
  m_freeCount += uint32_t(s.widthCells) * s.heightCells;
  s.used = 0;
}

void CBakeAtlasPage::GetRect(int32_t handle, bool halfTexel, bool border, float out[4]) const {
  out[0] = out[1] = out[2] = out[3] = 0;
  const CBakeAtlasSlot* s = Slot(handle);
  if (s == nullptr) return;
  // The image starts at its first cell's corner, so the near border lies in the cells before it.
  // The 6 spare pixels from CellsFor serve this: 3 for its own far border, 3 for the next
  // rectangle's near one. An axis that fills the page has no neighbour and gets no border.
  const int32_t bx = border && s->widthCells < kCells ? 3 : 0;
  const int32_t by = border && s->heightCells < kCells ? 3 : 0;
  // The border stays on the page: at column or row 0 it reaches out on the far side only.
  int32_t x = int32_t(s->column) * 16 - bx, y = int32_t(s->row) * 16 - by;
  int32_t w = int32_t(s->widthPixels) + 2 * bx, h = int32_t(s->heightPixels) + 2 * by;
  // A 100 x 100 image at column 2, row 0 gives x = 29, w = 106, but y = -3, h = 106, which becomes
  // y = 0, h = 103.
  if (x < 0) {
    w += x;
    x = 0;
  }
  if (y < 0) {
    h += y;
    y = 0;
  }
  out[0] = float(x) / 1024.0f;
  out[1] = float(y) / 1024.0f;
  out[2] = float(w) / 1024.0f;
  out[3] = float(h) / 1024.0f;
  if (halfTexel) {
    out[0] += 1.0f / 2048.0f;
    out[1] += 1.0f / 2048.0f;
  }
}

void CreateAtlasTextures(uint32_t pageCount, std::vector<CDspRendertargetTexture*>& colour,
                         std::vector<CDspRendertargetTexture*>& normal) {
  colour.resize(pageCount);
  normal.resize(pageCount);
  // The pointers are raw: the caller must give each pair to a page, which then owns it.
  for (auto& t : colour) t = new CDspRendertargetTexture(1024, 1024, 2, true, false);
  for (auto& t : normal) t = new CDspRendertargetTexture(1024, 1024, 0, true, false);
}

}  // namespace PatchGround
