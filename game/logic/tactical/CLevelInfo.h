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

  // A saved name becomes part of file paths: one that is no plain file name fails the read.
  bool Load(CBaseStreamIn& in, uint16_t) override {
    in >> name;
    if (in.HasFailed() || !IsPlainLevelName(name)) {
      name.clear();
      return false;
    }
    return true;
  }

  // A name without folders, drive or parent steps: letters, digits, '_', '-', ' ' and inner dots.
  static bool IsPlainLevelName(const std::string& text) {
    if (text.empty() || text.size() > 128 || text.front() == '.' || text.back() == '.') return false;
    for (char c : text) {
      const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
      if (!letter && c != '_' && c != '-' && c != ' ' && c != '.') return false;
    }
    return text.find("..") == std::string::npos;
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
