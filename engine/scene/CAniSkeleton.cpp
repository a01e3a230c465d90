#include "engine/scene/CAniSkeleton.h"

#include <cstring>
#include <string>

#include "code_shared/base/CBaseStream.h"

namespace {

bool SkeletonReadU32(CBaseStreamIn& in, uint32_t& v) {
  if (!in.Read(&v, 4)) return false;
  if (in.GetSwap()) ByteSwap(&v, 4);
  return true;
}

// Checked before an allocation of count elements of at least bytes each.
bool SkeletonCountFits(CBaseStreamIn& in, uint32_t count, uint64_t bytes) {
  if (uint64_t(count) * bytes <= in.Remaining()) return true;
  in.MarkFailed();
  return false;
}

}  // namespace

CAniSkeleton::CAniSkeleton(const std::vector<int32_t>& parents) : m_bones(parents.size()) {
  for (size_t i = 0; i < parents.size(); ++i) {
    const int32_t parent = parents[i];
    if (parent < 0 || size_t(parent) >= i) continue;
    m_bones[i].parent = parent;
    m_bones[size_t(parent)].children.push_back(int32_t(i));
  }
}

CAniSkeleton::CAniSkeleton(CBaseStreamIn& in) {
  m_valid = Read(in);
  if (!m_valid) {
    m_bones.clear();
    m_rootTransform = CMatMatrix44::Identity();
  }
}

bool CAniSkeleton::Read(CBaseStreamIn& in) {
  uint32_t ignored = 0, boneCount = 0;
  if (!SkeletonReadU32(in, ignored) || !SkeletonReadU32(in, boneCount) || !SkeletonCountFits(in, boneCount, 64))
    return false;
  m_bones.resize(boneCount);
  for (uint32_t i = 0; i < boneCount; ++i) {
    // The fourth column carries integers: element 3 the parent, 7 the name record.
    float record[16];
    if (!in.Read(record, sizeof(record))) return false;
    Bone& bone = m_bones[i];
    std::memcpy(&bone.inverseBind, record, sizeof(record));
    std::memcpy(&bone.parent, &record[3], 4);
    for (int row = 0; row < 3; ++row) bone.inverseBind.m[row][3] = 0.0f;
    bone.inverseBind.m[3][3] = 1.0f;
    if (bone.parent < -1 || bone.parent >= int32_t(i)) {
      in.MarkFailed();
      return false;
    }
    if (bone.parent >= 0) m_bones[size_t(bone.parent)].children.push_back(int32_t(i));
  }
  // Name records: checksum, bone index, name, child list. Only walked here.
  uint32_t names = 0;
  if (!SkeletonReadU32(in, names) || !SkeletonCountFits(in, names, 16)) return false;
  for (uint32_t n = 0; n < names; ++n) {
    uint32_t checksum = 0, bone = 0, length = 0, children = 0;
    if (!SkeletonReadU32(in, checksum) || !SkeletonReadU32(in, bone) || !SkeletonReadU32(in, length) ||
        !SkeletonCountFits(in, length, 1))
      return false;
    std::string name(length, '\0');
    if (length && !in.Read(name.data(), length)) return false;
    if (!SkeletonReadU32(in, children) || !SkeletonCountFits(in, children, 4)) return false;
    for (uint32_t c = 0; c < children; ++c)
      if (!SkeletonReadU32(in, bone)) return false;
  }
  float root[16];
  if (!in.Read(root, sizeof(root)) || !in.Read(&m_flag, 1)) return false;
  std::memcpy(&m_rootTransform, root, sizeof(root));
  return true;
}
