#include "engine/scene/CScnSkinning.h"

namespace scn_skinning_detail {

// Reads count elements of elementSize bytes in steps, so a count beyond a stream that cannot tell its
// length never allocates more than the data that really arrives.
template <typename T>
bool ReadScnElements(CBaseStreamIn& in, CBaseAlignedArray<T>& out, uint32_t count) {
  if (!in.CanHold(count, sizeof(T))) {
    in.MarkFailed();
    return false;
  }
  constexpr uint32_t kStep = 4096;
  for (uint32_t done = 0; done < count;) {
    const uint32_t n = count - done < kStep ? count - done : kStep;
    out.SetCount(done + n);
    if (!in.Read(out.GetData() + done, n * uint32_t(sizeof(T)))) return false;
    done += n;
  }
  return true;
}

bool ReadScnU32(CBaseStreamIn& in, uint32_t& v) {
  if (!in.Read(&v, 4)) return false;
  if (in.GetSwap()) ByteSwap(&v, 4);
  return true;
}

}  // namespace scn_skinning_detail

bool CScnJointMap::Read(CBaseStreamIn& in) {
  using namespace scn_skinning_detail;
  m_lists.Free();
  uint32_t listCount = 0;
  bool ok = ReadScnU32(in, listCount) && in.CanHold(listCount, 4);  // each list has its count
  if (ok) m_lists.SetCount(listCount);
  for (uint32_t i = 0; ok && i < listCount; ++i) {
    uint32_t joints = 0;
    ok = ReadScnU32(in, joints) && ReadScnElements(in, m_lists[i], joints);
    if (ok && in.GetSwap())
      for (uint16_t& j : m_lists[i]) ByteSwap(&j, 2);
  }
  if (!ok) m_lists.Free();
  return ok;
}

bool CScnSkinInfo::Read(CBaseStreamIn& in) {
  using namespace scn_skinning_detail;
  m_vertices.Free();
  uint32_t version = 0, count = 0;
  if (!ReadScnU32(in, version) || version != 1) return false;
  const bool ok = ReadScnU32(in, count) && ReadScnElements(in, m_vertices, count);
  if (!ok) m_vertices.Free();
  return ok;
}
