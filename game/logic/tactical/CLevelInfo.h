// The description of the loaded tactical level that the world and the savegame keep: its name.
#pragma once

#include <string>

#include "game/logic/strategic/CFileObject.h"

namespace Logic {
class CLevel;
}

namespace Logic::BK {

class CLevelInfo : public CFileObject {
 public:
  CLevelInfo(const std::string& name, Logic::CLevel* level)
      : CFileObject(kTagLevelInfo, GetFileObjectVersion(kTagLevelInfo)), name(name), m_level(level) {}

  bool Load(CBaseStreamIn& in, uint16_t) override {
    in >> name;
    return !in.HasFailed();
  }
  bool Save(CBaseStreamOut& out) override {
    out << name;
    return true;
  }

  Logic::CLevel* GetLevel() const { return m_level; }

  std::string name;

 private:
  Logic::CLevel* m_level;
};

}  // namespace Logic::BK
