/*
 * Reads one environment record into a temporary and copies it over only when whole, so a cut
 * record leaves the old values standing.
 */
#include "game/visual/CLightSettings.h"

#include "code_shared/base/CBaseStream.h"

namespace Visual {

bool CLightSettings::Read(CBaseStreamIn& in) {
  CLightSettings read;
  for (CMatColor& c : read.colors) in >> c.r >> c.g >> c.b;
  for (CMatVector3& v : read.vectors) in >> v.x >> v.y >> v.z;
  for (std::string& n : read.names) in >> n;
  in >> read.flags;
  if (in.HasFailed()) return false;
  *this = read;
  return true;
}

}  // namespace Visual
