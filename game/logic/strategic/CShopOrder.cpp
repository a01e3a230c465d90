/*
 * Keeps the lines of one shop order and the totals derived from them. Adding or removing a piece
 * changes a line and then recomputes count, weight, price and, from the weight, shipping. Pieces
 * can be added or removed only while state is 0. Loading takes the totals as stored instead of
 * recomputing them.
 */
#include "game/logic/strategic/CShopOrder.h"

#include <algorithm>

#include "code_shared/base/CMatMath.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CItemStack.h"

namespace Logic::BK {

namespace {

// item id, count, unit price, unit weight.
constexpr uint64_t kShopOrderLineBytes = 14;

}  // namespace

CShopOrder::CShopOrder(const CConfigDatabase* database, uint32_t lineLimit)
    : CFileObject(kTagShopOrder, GetFileObjectVersion(kTagShopOrder)),
      m_database(database),
      m_lineLimit(lineLimit) {
  // Gives even an empty cart the minimum standard shipping of 50, where the member default is 0.
  RecomputeTotals();
}

int32_t CShopOrder::ComputeShipping(int32_t grams, bool express) {
  const int64_t rate = express ? kExpressRate : kStandardRate;
  // Standard shipping for 2500 g is 2500 * 50 / 1000 = 125, while 400 g gives 20 and is raised to
  // 50. The product is 64-bit because a large weight times the rate can pass 32 bits.
  return SaturateToInt<int32_t>(std::max<int64_t>(rate, int64_t(grams) * rate / 1000));
}

void CShopOrder::RecomputeTotals() {
  // Prices and weights come from data: the sums are taken wide and kept at the ends of the range.
  int64_t count = 0, weight = 0, price = 0;
  for (const SShopOrderLine& line : m_lines) {
    count += line.count;
    weight += int64_t(line.unitWeight) * line.count;
    price += int64_t(line.unitPrice) * line.count;
  }
  m_itemCount = SaturateToInt<int32_t>(count);
  m_weight = SaturateToInt<int32_t>(weight);
  m_price = SaturateToInt<int32_t>(price);
  m_shipping = ComputeShipping(m_weight, m_express != 0);
}

int32_t CShopOrder::AddItem(const CItemDescription& description) {
  if (state != 0) return -1;
  const int16_t id = description.GetId();
  auto it =
      std::find_if(m_lines.begin(), m_lines.end(), [id](const SShopOrderLine& l) { return l.itemId == id; });
  if (it != m_lines.end()) {
    // Another piece of a listed item needs no new line, so the line limit doesn't apply, and the
    // unit price from the first add stays.
    if (it->count < INT32_MAX) ++it->count;
    RecomputeTotals();
    return it->count;
  }
  if (m_lines.size() >= m_lineLimit) return -1;
  // A stack of one piece gives the value and weight per unit.
  CItemStack piece;
  InitItemStack(piece, description, 1);
  SShopOrderLine line;
  line.itemId = id;
  line.count = 1;
  line.unitPrice = m_database ? GetItemStackValue(piece, *m_database) : description.GetValue();
  line.unitWeight = m_database ? GetItemStackWeight(*m_database, piece) : description.GetWeight();
  m_lines.push_back(line);
  RecomputeTotals();
  return 1;
}

void CShopOrder::RemoveItem(int16_t itemId) {
  if (state != 0) return;
  auto it = std::find_if(m_lines.begin(), m_lines.end(),
                         [itemId](const SShopOrderLine& l) { return l.itemId == itemId; });
  if (it == m_lines.end()) return;
  if (--it->count <= 0) m_lines.erase(it);
  RecomputeTotals();
}

int32_t CShopOrder::GetItemCount(int16_t itemId) const {
  for (const SShopOrderLine& line : m_lines) {
    if (line.itemId == itemId) return line.count;
  }
  return 0;
}

void CShopOrder::SetExpress(bool on) {
  m_express = on ? 1 : 0;
  m_shipping = ComputeShipping(m_weight, on);
}

bool CShopOrder::Load(CBaseStreamIn& in, uint16_t) {
  uint32_t lineCount = 0;
  in >> state >> m_express >> deliveryTime >> m_itemCount >> m_weight >> m_shipping >> m_price >> lineCount;
  // A line takes 2 + 4 + 4 + 4 = 14 bytes, so 3 lines need 42. Checking before the reserve keeps a
  // damaged count from claiming huge memory.
  if (!in.CanHold(lineCount, kShopOrderLineBytes)) {
    in.MarkFailed();
    return false;
  }
  m_lines.clear();
  m_lines.reserve(lineCount);
  for (uint32_t i = 0; i < lineCount && !in.HasFailed(); ++i) {
    SShopOrderLine line;
    in >> line.itemId >> line.count >> line.unitPrice >> line.unitWeight;
    m_lines.push_back(line);
  }
  return !in.HasFailed();
}

bool CShopOrder::Save(CBaseStreamOut& out) {
  // The order must match Load field by field; the cast fixes the line count at 32 bits.
  out << state << m_express << deliveryTime << m_itemCount << m_weight << m_shipping << m_price
      << static_cast<uint32_t>(m_lines.size());
  for (const SShopOrderLine& line : m_lines)
    out << line.itemId << line.count << line.unitPrice << line.unitWeight;
  return true;
}

}  // namespace Logic::BK
