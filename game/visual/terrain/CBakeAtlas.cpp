/*
 * Spreads rectangle requests over a list of equal pages and finds the page again from the handle.
 * Allocate turns pixels into cells and tries the pages in order; calls that take a handle go
 * through PageOf, and the page looks up the slot where one is needed. Recreate and ResetAll end
 * the life of earlier handles, whose numbers may then name new rectangles.
 */
#include "game/visual/terrain/CBakeAtlas.h"

#include <algorithm>

#include "engine/display/CDspTexture.h"

namespace PatchGround {

CBakeAtlas::CBakeAtlas(uint32_t pageCount) { Recreate(pageCount); }

CBakeAtlas::~CBakeAtlas() = default;

void CBakeAtlas::Recreate(uint32_t pageCount) {
  m_pages.clear();
  std::vector<CDspRendertargetTexture*> colour, normal;
  CreateAtlasTextures(pageCount, colour, normal);
  for (uint32_t i = 0; i < pageCount; ++i) {
    auto page = std::make_unique<CBakeAtlasPage>(colour[i], normal[i]);
    // A dropped page leaves no gap, so the page number in a handle counts usable pages and can
    // differ from i.
    if (page->GetFreeCount() != 0) m_pages.push_back(std::move(page));
  }
}

// Rounds pixels + 6 up to whole cells of 16: 10 pixels give 31 / 16 = 1 cell, 11 give 32 / 16 = 2.
// From 1003 pixels on it stays at 64, the whole side.
uint32_t CBakeAtlas::CellsFor(uint32_t pixels) { return pixels < 1003 ? (pixels + 21) / 16 : 64; }

int32_t CBakeAtlas::Allocate(uint32_t widthPixels, uint32_t heightPixels) {
  const uint32_t w = std::min(widthPixels, 1024u), h = std::min(heightPixels, 1024u);
  const uint32_t cw = CellsFor(w), ch = CellsFor(h);
  for (size_t i = 0; i < m_pages.size() && i < 0x8000; ++i) {
    // A quick test only: the free cells may be scattered, so the page can still answer -1.
    if (m_pages[i]->GetFreeCount() < cw * ch) continue;
    const int32_t slot = m_pages[i]->Allocate(cw, ch, w, h);
    // Page 2, slot 5 gives 0x20005. The loop's limit of 0x8000 pages keeps the sign bit clear, so
    // no valid handle is negative.
    if (slot >= 0) return int32_t(uint32_t(i) << 16) | slot;
  }
  return -1;
}

CBakeAtlasPage* CBakeAtlas::PageOf(int32_t handle) const {
  if (handle < 0) return nullptr;
  return GetPage(size_t(uint32_t(handle) >> 16));
}

void CBakeAtlas::Free(int32_t handle) {
  if (CBakeAtlasPage* page = PageOf(handle)) page->Free(handle);
}

void CBakeAtlas::ResetAll() {
  for (auto& page : m_pages) page->Reset();
}

void CBakeAtlas::GetRectEx(int32_t handle, bool halfTexel, bool border, float out[4]) const {
  if (CBakeAtlasPage* page = PageOf(handle)) {
    page->GetRect(handle, halfTexel, border, out);
    return;
  }
  out[0] = out[1] = out[2] = out[3] = 0;
}

// Only the page number is checked, so a freed handle still gives its page's view.
CDspView* CBakeAtlas::GetColourView(int32_t handle) const {
  CBakeAtlasPage* page = PageOf(handle);
  return page ? page->GetColourView() : nullptr;
}
CDspView* CBakeAtlas::GetNormalView(int32_t handle) const {
  CBakeAtlasPage* page = PageOf(handle);
  return page ? page->GetNormalView() : nullptr;
}
CDspRendertargetTexture* CBakeAtlas::GetColourTexture(int32_t handle) const {
  CBakeAtlasPage* page = PageOf(handle);
  return page ? page->GetColourTexture() : nullptr;
}
CDspRendertargetTexture* CBakeAtlas::GetNormalTexture(int32_t handle) const {
  CBakeAtlasPage* page = PageOf(handle);
  return page ? page->GetNormalTexture() : nullptr;
}

uint32_t CBakeAtlas::GetUsedCellCount() const {
  uint32_t used = 0;
  for (const auto& page : m_pages) used += 4096 - page->GetFreeCount();
  return used;
}

}  // namespace PatchGround
