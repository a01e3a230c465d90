// One order of an online shop: the cart the laptop fills, and, once placed and paid, the parcel on its way.
// Orders come from the small-object pool.
#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/base/CBaseSmallObject.h"
#include "game/logic/strategic/CFileObject.h"

namespace Logic::BK {

class CConfigDatabase;
class CItemDescription;

struct SShopOrderLine {
  int16_t itemId = -1;
  int32_t count = 0;
  int32_t unitPrice = 0;
  int32_t unitWeight = 0;  // grams
  bool operator==(const SShopOrderLine&) const = default;
};

class CShopOrder : public CFileObject, public CBaseSmallObjectBase {
 public:
  static constexpr int32_t kExpressRate = 180;
  static constexpr int32_t kStandardRate = 50;
  static constexpr uint32_t kExpressSeconds = 86400;
  static constexpr uint32_t kStandardSeconds = 172800;

  CShopOrder(const CConfigDatabase* database, uint32_t lineLimit);

  bool Load(CBaseStreamIn& in, uint16_t version) override;
  bool Save(CBaseStreamOut& out) override;

  // The line's new count; -1 on a placed order or when a new line would pass the line limit.
  int32_t AddItem(const CItemDescription& description);
  void RemoveItem(int16_t itemId);
  int32_t GetItemCount(int16_t itemId) const;
  void SetExpress(bool on);
  // Shipping by weight: the rate per kilogram, at least the rate once.
  static int32_t ComputeShipping(int32_t grams, bool express);

  uint32_t GetLineLimit() const { return m_lineLimit; }
  const std::vector<SShopOrderLine>& GetLines() const { return m_lines; }
  int32_t GetItemTotal() const { return m_itemCount; }
  int32_t GetWeight() const { return m_weight; }
  int32_t GetShipping() const { return m_shipping; }
  int32_t GetPrice() const { return m_price; }
  bool IsExpress() const { return m_express != 0; }

  int32_t state = 0;  // 0 the open cart, 1 placed and on its way
  uint32_t deliveryTime = 0;

 private:
  void RecomputeTotals();

  const CConfigDatabase* m_database;
  uint32_t m_lineLimit;
  int32_t m_itemCount = 0;
  int32_t m_weight = 0;
  int32_t m_shipping = 0;
  int32_t m_price = 0;
  uint8_t m_express = 0;
  std::vector<SShopOrderLine> m_lines;
};

}  // namespace Logic::BK
