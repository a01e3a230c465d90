// The statistics service: reads and writes the registered statistics by id and asks the platform to
// store them.
#pragma once

#include <cstdint>

#include "game/network/statistic/CValue.h"

namespace Network {
class CProfile;
}

namespace Network::Statistic {

class CManager {
 public:
  // Kind 0 writes an integer statistic, kind 2 a float one; other kinds write nothing and give false.
  virtual bool SetStat(CProfile* profile, int32_t id, const CValue& value) = 0;
  // A float read for a float default, else an integer read; the default when the read fails.
  virtual void GetStat(CProfile* profile, int32_t id, CValue& value) = 0;
  virtual bool IsBusy() = 0;
  virtual ~CManager() = default;
  virtual bool StoreStats() = 0;
};

}  // namespace Network::Statistic
