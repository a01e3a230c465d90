/*
 * Keeps a trader's stock, filling it from trade lists and topping it up by the hour or by chance,
 * and stores it together with the name, lock and money. Each way of stocking goes through
 * AddPiece, one piece at a time, and the restocking methods count stacks, not units, against the
 * list.
 */
#include "game/logic/strategic/CWorldTrader.h"

#include "code_shared/base/CBaseRandom.h"
#include "game/logic/data/CConfigDatabase.h"

namespace Logic::BK {

CWorldTrader::CWorldTrader(const std::string& traderName, CBaseRandom& random,
                           const CConfigDatabase* database)
    : CFileObject(kTagWorldTrader, GetFileObjectVersion(kTagWorldTrader)),
      name(traderName),
      m_database(database),
      m_random(random),
      m_stock(kStockKind, database) {}

CWorldTrader::CWorldTrader(const CConfigDatabase* database, CBaseRandom& random, CBaseStreamIn& in,
                           bool* loaded)
    : CWorldTrader(std::string(), random, database) {
  const bool ok = ReadObject(in, *this) && !in.HasFailed();
  if (loaded) *loaded = ok;
}

void CWorldTrader::AddPiece(int16_t itemId) {
  const CItemDescription* description = m_database ? m_database->FindItemDescription(itemId) : nullptr;
  // Without a database or a description the item is skipped.
  if (!description) return;
  CItemStack piece;
  InitItemStack(piece, *description, 1);
  // A full stock drops the piece.
  m_stock.AddStack(piece, true);
}

void CWorldTrader::FillStock(const std::vector<STradeItem>& items) {
  for (const STradeItem& item : items) {
    for (int32_t i = 0; i < item.count; ++i) AddPiece(item.itemId);
  }
}

void CWorldTrader::RestockHourly(const std::vector<STradeItem>& items, uint32_t now) {
  const int64_t hour = now / 3600;
  for (const STradeItem& item : items) {
    if (item.firstHour < 0 || item.interval < 1) continue;
    const int64_t have = m_stock.CountStacksOf(item.itemId);
    if (int64_t(item.maximum) - have < 1) continue;
    // Hours count from time 0, not from firstHour: with firstHour 10 and interval 4, the first
    // piece comes at hour 12. Each call in a matching hour adds one, so the caller sets the pace.
    if (hour >= item.firstHour && hour % item.interval == 0) AddPiece(item.itemId);
  }
}

void CWorldTrader::RestockDaily(const std::vector<STradeItem>& items) {
  for (const STradeItem& item : items) {
    const int32_t have = m_stock.CountStacksOf(item.itemId);
    if (have >= item.count) continue;
    // The more is missing, the likelier a piece: 3 missing give 0.6 - 0.3 = 0.3, which an even
    // draw from 0 to 1 exceeds 7 times in 10.
    const double threshold = 0.6 - 0.1 * double(item.count - have);
    if (m_random.NextUnit() > threshold) AddPiece(item.itemId);
  }
}

bool CWorldTrader::Load(CBaseStreamIn& in, uint16_t) {
  in >> name >> locked >> money;
  if (in.HasFailed()) return false;
  return ReadObject(in, m_stock) && !in.HasFailed();
}

bool CWorldTrader::Save(CBaseStreamOut& out) {
  // Load reads the same order, with the stock last.
  out << name << locked << money;
  WriteObject(out, m_stock);
  return true;
}

}  // namespace Logic::BK
