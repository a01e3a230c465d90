/*
 * Loads a bitmap font from a stream and finds the size nearest a request. Load reads the header,
 * then each size with its glyphs, kerning pairs and index table, then the page names, and last
 * creates the page textures. Counts are checked against the bytes left before storage is made for
 * them. A failing step ends in Fail, which empties the font and records where reading stopped, so
 * a font is either complete or without sizes.
 */
#include "engine/ui/CUIFont.h"

#include <cstdlib>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseStream.h"
#include "engine/display/CDspTextures.h"
#include "engine/ui/UIDataFile.h"
#include "platform/win32/WinMessageBox.h"

namespace {

// Smallest bytes on disk of each record, so that a count can be checked against what is left before
// anything is allocated for it.
constexpr uint64_t kSizeRecordBytes = 18;
// The fixed part of a glyph: 8 bytes of rectangle, 10 of metrics, 8 of page and channel mask, 6
// for three 16-bit values and 4 for a 32-bit one. Kerning pairs come on top.
constexpr uint64_t kGlyphRecordBytes = 36;
constexpr uint64_t kKerningPairBytes = 4;
// The length field alone, since a name may be empty.
constexpr uint64_t kPageNameBytes = 4;

template <typename T>
bool ReadValue(CBaseStreamIn& in, T& value) {
  if (!in.Read(&value, sizeof(T))) return false;
  // The swap works on the raw bytes in place, so T has to be a plain number; a single byte has no
  // order to change.
  if (sizeof(T) > 1 && in.GetSwap()) ByteSwap(&value, sizeof(T));
  return true;
}

bool Fits(const CBaseStreamIn& in, uint64_t count, uint64_t recordBytes) {
  return in.CanHold(count, recordBytes);
}

}  // namespace

bool ReadRect16(CBaseStreamIn& in, CUIRect& rect) {
  return ReadValue(in, rect.left) && ReadValue(in, rect.top) && ReadValue(in, rect.right) &&
         ReadValue(in, rect.bottom);
}

CUIFont::CUIFont() = default;

CUIFont::CUIFont(const std::string& path) {
  // Read whole first: a short read of the file stream is a fatal report, a short font only a bad font.
  std::vector<uint8_t> bytes;
  bool swap = false;
  if (!UIReadDataFile(path, bytes, swap)) return;
  CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, swap);
  // The menu goes on without text, but a modder learns which file is bad and where.
  if (!Load(in))
    Win32::OutputDebugStringA(("Font \"" + path + "\" is damaged: " + m_loadError + "\n").c_str());
}

CUIFont::~CUIFont() = default;

// Pointers from FindNearestSize and GetPage end here. Load calls this first, so they are lost even
// when the new data turns out to be bad.
void CUIFont::Clear() {
  m_sizes.clear();
  m_pages.clear();
  m_pageNames.clear();
}

bool CUIFont::Fail(const CBaseStreamIn& in, uint64_t total, const std::string& part) {
  Clear();
  // total was taken when Load began, so the difference is the offset from there: of 1000 bytes
  // with 400 left, the message names byte 600.
  m_loadError = part + " end early or hold a count beyond the file (at byte " +
                std::to_string(total - in.Remaining()) + " of " + std::to_string(total) + ")";
  return false;
}

bool CUIFont::Load(CBaseStreamIn& in) {
  Clear();
  m_loadError.clear();
  const uint64_t total = in.Remaining();
  uint32_t ignored0 = 0, ignored1 = 0, sizeCount = 0, pageCount = 0;
  // pageCount is only read here. Its check waits until the sizes are through, when the bytes left
  // are those the names must fit in.
  if (!ReadValue(in, ignored0) || !ReadValue(in, ignored1) || !ReadValue(in, sizeCount) ||
      !ReadValue(in, pageCount) || !Fits(in, sizeCount, kSizeRecordBytes))
    return Fail(in, total, "the header's counts");
  m_sizes.reserve(sizeCount);
  for (uint32_t i = 0; i < sizeCount; ++i) {
    auto size = std::make_unique<CUIFontSize>();
    if (!ReadSize(in, *size))
      return Fail(in, total,
                  "the glyphs of size " + std::to_string(i + 1) + " of " + std::to_string(sizeCount));
    m_sizes.push_back(std::move(size));
  }
  if (!Fits(in, pageCount, kPageNameBytes)) return Fail(in, total, "the page names");
  m_pageNames.reserve(pageCount);
  for (uint32_t i = 0; i < pageCount; ++i) {
    std::string name;
    uint32_t length = 0;
    if (!ReadValue(in, length) || length > in.Remaining()) return Fail(in, total, "the page names");
    name.resize(length);
    if (length != 0 && !in.Read(name.data(), length)) return Fail(in, total, "the page names");
    m_pageNames.push_back(std::move(name));
  }
  // Without the texture manager the names are still kept: GetPageCount stays right while GetPage
  // answers null.
  if (CDspTextures::Get() != nullptr) {
    for (const std::string& name : m_pageNames)
      m_pages.push_back(std::make_unique<CDspTexture>(name.c_str(), 384, 0, 0, 26));
  }
  for (auto& size : m_sizes) size->m_pageCount = pageCount;
  return true;
}

bool CUIFont::ReadSize(CBaseStreamIn& in, CUIFontSize& size) {
  uint16_t ignored = 0, glyphCount = 0;
  if (!ReadValue(in, ignored) || !ReadValue(in, size.m_pixelSize) || !ReadValue(in, size.m_lineHeight) ||
      !ReadValue(in, size.m_thirdMetric) || !ReadValue(in, size.m_tabWidth) ||
      !ReadValue(in, size.m_spaceWidth) || !ReadValue(in, size.m_firstCharacter) ||
      !ReadValue(in, size.m_lastCharacter) || !ReadValue(in, glyphCount))
    return false;
  // A reversed range gives no length for the index table, so nothing after it can be placed.
  if (size.m_lastCharacter < size.m_firstCharacter) return false;
  if (!Fits(in, glyphCount, kGlyphRecordBytes)) return false;
  size.m_glyphs.resize(glyphCount);
  for (CUIFontGlyph& glyph : size.m_glyphs)
    if (!ReadGlyph(in, glyph)) return false;
  // Both ends count, and the sum is made in 32 bits: 32 to 126 gives 95 entries, and 0 to 65535
  // gives 65536, which 16 bits could not hold.
  const uint32_t entries = uint32_t(size.m_lastCharacter) - size.m_firstCharacter + 1;
  if (!Fits(in, entries, 2)) return false;
  size.m_index.resize(entries);
  for (uint16_t& entry : size.m_index)
    if (!ReadValue(in, entry)) return false;
  return true;
}

bool CUIFont::ReadGlyph(CBaseStreamIn& in, CUIFontGlyph& glyph) {
  uint16_t ignored16 = 0, kerningCount = 0, ignored16b = 0;
  uint32_t ignored32 = 0;
  if (!ReadRect16(in, glyph.source) || !ReadValue(in, glyph.offsetX) || !ReadValue(in, glyph.width) ||
      !ReadValue(in, glyph.advanceAfter) || !ReadValue(in, glyph.height) || !ReadValue(in, glyph.offsetY) ||
      !ReadValue(in, ignored16) || !ReadValue(in, glyph.page) || !ReadValue(in, glyph.channelMask) ||
      !ReadValue(in, kerningCount) || !ReadValue(in, ignored16b) || !ReadValue(in, ignored32))
    return false;
  if (!Fits(in, kerningCount, kKerningPairBytes)) return false;
  glyph.kerning.resize(kerningCount);
  for (CUIFontKerningPair& pair : glyph.kerning) {
    uint16_t next = 0;
    if (!ReadValue(in, next) || !ReadValue(in, pair.adjustment)) return false;
    pair.next = char16_t(next);
  }
  return true;
}

const CUIFontSize* CUIFont::FindNearestSize(int pixelSize) const {
  const CUIFontSize* best = nullptr;
  int bestDifference = 0;
  for (const auto& size : m_sizes) {
    const int difference = std::abs(int(size->m_pixelSize) - pixelSize);
    // The strict comparison keeps the earlier size on a tie: with 12 and 16 in the file, a request
    // for 14 answers whichever comes first.
    if (best == nullptr || difference < bestDifference) {
      best = size.get();
      bestDifference = difference;
    }
  }
  return best;
}
