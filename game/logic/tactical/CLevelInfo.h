// The description of the loaded tactical level that the world and the savegame keep: the rules' data
// root, the name the level was entered by and the centre of its logic bounds.
#pragma once

#include <string>

#include "code_shared/base/CMatVector3.h"
#include "game/logic/strategic/CFileObject.h"

namespace Logic {
class CLevel;
}

namespace Logic::BK {

class CLevelInfo : public CFileObject {
 public:
  // The centre comes from the logic level's bounds (zero without a level).
  CLevelInfo(const std::string& rootPath, const std::string& name, Logic::CLevel* level);

  // A saved name becomes part of file paths: one that is no plain file name fails the read. The stored
  // root path is read and dropped: the data root is the rules' own, never one a savegame names.
  bool Load(CBaseStreamIn& in, uint16_t) override;
  bool Save(CBaseStreamOut& out) override;

  // A name without folders, drive or parent steps: letters, digits, '_', '-', ' ' and inner dots.
  static bool IsPlainLevelName(const std::string& text);

  // The name without folder and extension.
  std::string GetLevelName() const;
  Logic::CLevel* GetLevel() const { return m_level; }

  std::string rootPath;
  std::string name;
  CMatVector3 centre;

 private:
  Logic::CLevel* m_level;
};

}  // namespace Logic::BK
