// The register of the savegames in the savegame folder.
#pragma once

#include <string>

#include "game/logic/strategic/CFileObject.h"

namespace Logic::BK {

class CSavegames : public CFileObject {
 public:
  explicit CSavegames(const std::string& folder)
      : CFileObject(kTagSavegames, GetFileObjectVersion(kTagSavegames)), m_folder(folder) {}

  bool Load(CBaseStreamIn&, uint16_t) override { return true; }
  bool Save(CBaseStreamOut&) override { return true; }

  const std::string& GetFolder() const { return m_folder; }

 private:
  std::string m_folder;
};

}  // namespace Logic::BK
