/*
 * Holds the level's description and moves it to and from the savegame. Save writes the five values
 * in the order Load reads them, so both must change together.
 */
#include "game/logic/tactical/CLevelInfo.h"

#include "code_shared/base/CBasePath.h"
#include "game/logic/level/CLevel.h"

namespace Logic::BK {

CLevelInfo::CLevelInfo(const std::string& rootPath, const std::string& name, Logic::CLevel* level)
    : CFileObject(kTagLevelInfo, GetFileObjectVersion(kTagLevelInfo)),
      rootPath(rootPath),
      name(name),
      m_level(level) {
  if (level) centre = (level->GetBoundsMin() + level->GetBoundsMax()) * 0.5f;
}

// Reads into locals first: a failed read clears the name but leaves the centre as it was.
bool CLevelInfo::Load(CBaseStreamIn& in, uint16_t) {
  std::string storedRoot;
  std::string storedName;
  CMatVector3 storedCentre;
  in >> storedRoot >> storedName >> storedCentre.x >> storedCentre.y >> storedCentre.z;
  if (in.HasFailed() || !IsPlainLevelName(storedName)) {
    name.clear();
    return false;
  }
  name = storedName;
  centre = storedCentre;
  return true;
}

bool CLevelInfo::Save(CBaseStreamOut& out) {
  out << rootPath << name << centre.x << centre.y << centre.z;
  return true;
}

// Dots pass only inside the name and never in pairs: "a.b" is accepted, ".a", "a." and "a..b" are
// not.
bool CLevelInfo::IsPlainLevelName(const std::string& text) {
  if (text.empty() || text.size() > 128 || text.front() == '.' || text.back() == '.') return false;
  for (char c : text) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!letter && c != '_' && c != '-' && c != ' ' && c != '.') return false;
  }
  return text.find("..") == std::string::npos;
}

std::string CLevelInfo::GetLevelName() const { return CBasePath(name).GetName(); }

}  // namespace Logic::BK
