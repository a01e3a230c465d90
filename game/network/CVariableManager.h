// Per-profile typed values kept in memory: a typed map and an integer map per profile, independent of
// each other.
#pragma once

#include <cstdint>
#include <map>

#include "code_shared/base/CBaseReferenceable.h"
#include "game/network/statistic/CValue.h"

namespace Network {

class CProfile;

namespace CVariableStorage {
class CProfileData : public CBaseReferenceable {
 public:
  CProfileData() : CBaseReferenceable(1) {}
  std::map<int32_t, Statistic::CValue> m_values;
  std::map<int32_t, int32_t> m_ints;
};
}  // namespace CVariableStorage

class CVariableManager {
 public:
  virtual void SetVariable(CProfile* profile, int32_t key, const Statistic::CValue& value) = 0;
  virtual void SetIntVariable(CProfile* profile, int32_t key, int32_t value) = 0;
  // False when the profile stored nothing under the key.
  virtual bool GetVariable(CProfile* profile, int32_t key, Statistic::CValue& value) = 0;
  virtual bool GetIntVariable(CProfile* profile, int32_t key, int32_t& value) = 0;
  virtual ~CVariableManager() = default;
};

class CVariableManagerWin32 : public CVariableManager {
 public:
  ~CVariableManagerWin32() override;
  void SetVariable(CProfile* profile, int32_t key, const Statistic::CValue& value) override;
  void SetIntVariable(CProfile* profile, int32_t key, int32_t value) override;
  bool GetVariable(CProfile* profile, int32_t key, Statistic::CValue& value) override;
  bool GetIntVariable(CProfile* profile, int32_t key, int32_t& value) override;

 private:
  CVariableStorage::CProfileData& DataOf(CProfile* profile);
  CVariableStorage::CProfileData* FindData(CProfile* profile);
  std::map<CProfile*, CVariableStorage::CProfileData*> m_data;
};

}  // namespace Network
