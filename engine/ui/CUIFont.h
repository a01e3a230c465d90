// A bitmap font of the interface (".jff"): several pixel sizes sharing the font's texture pages.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/CDspTexture.h"
#include "engine/ui/CUIFontSize.h"
#include "engine/ui/CUIRect.h"

class CBaseStreamIn;

class CUIFont {
 public:
  // Reads the file through the file system; a missing file takes the file system's fatal path. A file
  // that does not parse leaves the font without sizes.
  explicit CUIFont(const std::string& path);
  CUIFont();
  ~CUIFont();
  CUIFont(const CUIFont&) = delete;
  CUIFont& operator=(const CUIFont&) = delete;

  // False, with the font emptied, when the data is truncated or a count, range or length does not fit
  // the bytes left. Page textures are made only when the texture manager exists.
  bool Load(CBaseStreamIn& in);
  // What the last Load found wrong (the part of the file and where); empty after a good one.
  const std::string& GetLoadError() const { return m_loadError; }

  // The size whose pixel size is nearest the request, the first in file order among equals; null
  // without sizes.
  const CUIFontSize* FindNearestSize(int pixelSize) const;

  size_t GetSizeCount() const { return m_sizes.size(); }
  const CUIFontSize& GetSize(size_t i) const { return *m_sizes[i]; }
  size_t GetPageCount() const { return m_pageNames.size(); }
  const std::string& GetPageName(size_t i) const { return m_pageNames[i]; }
  // Null when the page has no texture.
  CDspTexture* GetPage(uint32_t page) const { return page < m_pages.size() ? m_pages[page].get() : nullptr; }

 private:
  void Clear();
  bool ReadSize(CBaseStreamIn& in, CUIFontSize& size);
  bool ReadGlyph(CBaseStreamIn& in, CUIFontGlyph& glyph);

  bool Fail(const CBaseStreamIn& in, uint64_t total, const std::string& part);

  std::string m_loadError;
  std::vector<std::unique_ptr<CUIFontSize>> m_sizes;
  std::vector<std::unique_ptr<CDspTexture>> m_pages;
  std::vector<std::string> m_pageNames;
};

// Four 16-bit values (left, top, right, bottom) in the stream's byte order.
bool ReadRect16(CBaseStreamIn& in, CUIRect& rect);
