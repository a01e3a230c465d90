/*
 * Turns a soldier's statistics counters into 23 lines of text. The constructor instantiates the
 * template, whose elements are bound by name into m_elements; ShowStatistics then formats each row
 * through FormatRow and writes it to the element with the same index. FormatRow is static and
 * needs just the record and kRowTable, not the window. The record is not kept, so ShowStatistics
 * has to be called again after the counters change.
 */
#include "game/client/interface/inventory/CPlayerCharacterStatistics.h"

#include <cstdio>

#include "engine/ui/CUITemplates.h"
#include "game/client/interface/CDesktop.h"
#include "game/logic/strategic/CWorldCharacterStatistics.h"

namespace Client::Interface {

namespace {

const char* const kRowNames[CPlayerCharacterStatistics::kRows] = {
    "CD_Statistic_01", "CD_Statistic_02", "CD_Statistic_03", "CD_Statistic_04", "CD_Statistic_05",
    "CD_Statistic_06", "CD_Statistic_07", "CD_Statistic_08", "CD_Statistic_09", "CD_Statistic_10",
    "CD_Statistic_11", "CD_Statistic_12", "CD_Statistic_13", "CD_Statistic_14", "CD_Statistic_15",
    "CD_Statistic_16", "CD_Statistic_17", "CD_Statistic_18", "CD_Statistic_19", "CD_Statistic_20",
    "CD_Statistic_21", "CD_Statistic_22", "CD_Statistic_23",
};

constexpr int32_t kStatisticsTemplate = 156;
constexpr int kStatisticsLayer = 61;

// What each row shows: a counter, a percentage, the hit ratio or a pair of a counter and its total.
enum ERowKind { kCounter, kPercent, kRatio, kPair };
// a and b are counter numbers. b is the divisor of a percentage and the part added to a in a pair;
// counters and the ratio ignore it.
struct SRow {
  ERowKind kind;
  int32_t a, b;
};
// Runs in step with kRowNames: entry n fills the element of name n. Row 6 takes its divisor from
// FormatRow, not from b.
constexpr SRow kRowTable[CPlayerCharacterStatistics::kRows] = {
    {kCounter, 36, 0}, {kCounter, 0, 0},  {kCounter, 1, 0},  {kCounter, 6, 0},  {kCounter, 7, 0},
    {kPercent, 8, 7},  {kPercent, 10, 0}, {kCounter, 12, 0}, {kRatio, 12, 0},   {kCounter, 11, 0},
    {kCounter, 15, 0}, {kCounter, 16, 0}, {kCounter, 17, 0}, {kCounter, 18, 0}, {kPair, 20, 21},
    {kCounter, 22, 0}, {kPair, 23, 24},   {kCounter, 25, 0}, {kPair, 26, 27},   {kPair, 28, 29},
    {kPair, 30, 31},   {kPair, 32, 33},   {kPair, 34, 35},
};

}  // namespace

CPlayerCharacterStatistics::CPlayerCharacterStatistics(CDesktop* desktop, const CUIRect& rect)
    : CUIWindow(rect.left, rect.top, rect.right, rect.bottom, kUIInputTransparent),
      CUITemplatesVisitor(desktop),
      m_elements(kRowNames, kRows) {
  if (desktop != nullptr && desktop->GetTemplates() != nullptr)
    desktop->GetTemplates()->Instantiate(kStatisticsTemplate, *this, this, kStatisticsLayer);
}

CPlayerCharacterStatistics::~CPlayerCharacterStatistics() = default;

void CPlayerCharacterStatistics::OnElementCreated(const std::string& name, CUIWindowElement* element) {
  m_elements.BindByName(name, element);
}

std::string CPlayerCharacterStatistics::FormatRow(const Logic::BK::CWorldCharacterStatistics& s,
                                                  uint32_t row) {
  if (row >= kRows) return {};
  // The counters are unsigned; sums stay in 64 bits so that no total wraps.
  const auto c = [&s](int32_t n) { return uint64_t(uint32_t(s.Get(n))); };
  const SRow& r = kRowTable[row];
  // Two 20-digit numbers with a space and brackets need 43 characters, so the longest pair fits.
  char buffer[64];
  switch (r.kind) {
    case kCounter:
      std::snprintf(buffer, sizeof buffer, "%llu", static_cast<unsigned long long>(c(r.a)));
      break;
    case kPercent: {
      const uint64_t divisor = row == 6 ? c(8) + c(0) : c(r.b);
      // The cast drops the fraction: 3 of 8 gives 37.5 and prints 37 %. A zero divisor gives 0
      // instead of a division.
      const long long percent =
          divisor == 0 ? 0 : static_cast<long long>(double(c(r.a)) / double(divisor) * 100.0);
      std::snprintf(buffer, sizeof buffer, "%lld %%", percent);
      break;
    }
    case kRatio: {
      // Counter 12 is divided by the sum of six others; 3 over 4 prints 0.75, and an empty record
      // prints 0.00.
      const uint64_t divisor = c(30) + c(28) + c(7) + c(6) + c(1) + c(0);
      std::snprintf(buffer, sizeof buffer, "%3.2f", divisor == 0 ? 0.0 : double(c(r.a)) / double(divisor));
      break;
    }
    case kPair:
      // The bracket holds the total: counters 4 and 6 print 4 (10).
      std::snprintf(buffer, sizeof buffer, "%llu (%llu)", static_cast<unsigned long long>(c(r.a)),
                    static_cast<unsigned long long>(c(r.a) + c(r.b)));
      break;
  }
  return buffer;
}

void CPlayerCharacterStatistics::ShowStatistics(const Logic::BK::CWorldCharacterStatistics& statistics) {
  for (uint32_t row = 0; row < kRows; ++row) {
    m_elements.SetTextNarrow(row, FormatRow(statistics, row));
    m_elements.Show(row, true);
  }
}

}  // namespace Client::Interface
