#include "game/logic/strategic/CFileObject.h"

namespace Logic::BK {

bool WriteObject(CBaseStreamOut& out, CFileObject& object) {
  out << object.GetTag() << object.GetVersion();
  return object.Save(out);
}

bool ReadObject(CBaseStreamIn& in, CFileObject& object) {
  uint32_t tag = 0;
  uint16_t version = 0;
  bool ok = in.Read(&tag, sizeof(tag));
  ok = ok && in.Read(&version, sizeof(version));
  if (!ok) return false;
  if (in.GetSwap()) {
    ByteSwap(&tag, sizeof(tag));
    ByteSwap(&version, sizeof(version));
  }
  // A layout newer than the object's own cannot be read as any it knows.
  if (tag != object.GetTag() || version > object.GetVersion()) return false;
  return object.Load(in, version);
}

}  // namespace Logic::BK
