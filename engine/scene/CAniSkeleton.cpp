/*
 * Holds a bone hierarchy with names and bind matrices and finds bones by the checksum of their
 * name. A skeleton is read from a stream, built from a list of parents or cut out of another
 * skeleton; each way fills the bone and name records first and ends in Derive, which rebuilds
 * everything computed from them. Parents must come before their children, and name records must
 * ascend by checksum, since the loops and the binary search depend on both.
 */
#include "engine/scene/CAniSkeleton.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "code_shared/base/CBaseChecksum32.h"
#include "code_shared/base/CBaseStream.h"

namespace {

bool AniSkeletonReadU32(CBaseStreamIn& in, uint32_t& v) {
  if (!in.Read(&v, 4)) return false;
  if (in.GetSwap()) ByteSwap(&v, 4);
  return true;
}

// GetBoneName returns a reference, so its fallback has to outlive the call.
const std::string kAniSkeletonNoName;

}  // namespace

// The bone matrix has a spare fourth column that carries integers: element 3 is the parent and
// element 7 the name index. memcpy moves the bits without converting them or breaking the aliasing
// rules.
int32_t CAniSkeleton::BoneRecord::Int(int element) const {
  int32_t v;
  std::memcpy(&v, &m[element], 4);
  return v;
}

void CAniSkeleton::BoneRecord::SetInt(int element, int32_t value) { std::memcpy(&m[element], &value, 4); }

CAniSkeleton::CAniSkeleton(CBaseStreamIn& in) {
  // A failed read leaves partly filled arrays behind, which Clear removes.
  if (!Read(in)) Clear();
}

CAniSkeleton::CAniSkeleton(const std::vector<int32_t>& parents) {
  m_boneCount = uint32_t(parents.size());
  m_records.SetCount(parents.size());
  m_names.SetCount(parents.size());
  for (size_t i = 0; i < parents.size(); ++i) {
    BoneRecord& r = m_records[i];
    const CMatMatrix44 identity;
    std::memcpy(r.m, identity.m, sizeof(r.m));
    const int32_t parent = parents[i];
    // Only an earlier bone is accepted as parent; otherwise the bone becomes a root. In {-1, 0, 5}
    // the third bone becomes a root, because 5 is not below 2.
    r.SetInt(3, parent >= 0 && size_t(parent) < i ? parent : -1);
    m_names[i].name = "bone" + std::to_string(i);
    m_names[i].checksum = NameChecksum(m_names[i].name);
    m_names[i].bone = int32_t(i);
  }
  // Name records go by checksum; each bone points at its own.
  std::vector<NameRecord> sorted(m_names.begin(), m_names.end());
  std::sort(sorted.begin(), sorted.end(),
            [](const NameRecord& a, const NameRecord& b) { return a.checksum < b.checksum; });
  for (size_t k = 0; k < sorted.size(); ++k) {
    m_names[k] = sorted[k];
    // The name index can be set only now, because sorting moved the name records.
    m_records[size_t(sorted[k].bone)].SetInt(7, int32_t(k));
  }
  m_valid = true;
  Derive();
}

// Keeps the named bones together with all their ancestors, so every kept bone still has its full
// chain up to a root.
CAniSkeleton::CAniSkeleton(const CAniSkeleton& source, const std::vector<std::string>& names) {
  m_flag = source.m_flag;
  m_rootTransform = source.m_rootTransform;
  const uint32_t n = source.m_boneCount;
  std::vector<bool> boneMarked(n, false), nameMarked(source.m_names.GetCount(), false);
  uint32_t count = 0;
  for (const std::string& name : names) {
    // Climbs until it meets a marked bone, whose ancestors an earlier climb has already marked, so
    // no bone is counted twice. An unknown name gives -1 and adds nothing.
    for (int32_t bone = source.FindBoneByName(name); bone >= 0 && !boneMarked[size_t(bone)];
         bone = source.m_records[size_t(bone)].Parent()) {
      boneMarked[size_t(bone)] = true;
      nameMarked[size_t(source.m_records[size_t(bone)].NameIndex())] = true;
      ++count;
    }
  }
  m_names.SetCount(0);
  // Copying in the source's order keeps the checksums ascending without a new sort.
  for (size_t k = 0; k < source.m_names.GetCount(); ++k) {
    if (!nameMarked[k]) continue;
    NameRecord r;
    r.checksum = source.m_names[k].checksum;
    r.name = source.m_names[k].name;
    m_names.Add(r);
  }
  // Maps old bone indices to new ones. Bones are visited in ascending order, so a parent's new
  // index is known before a child asks for it. Keeping bones 0, 2 and 5 maps them to 0, 1 and 2.
  std::vector<int32_t> remap(n, -1);
  for (uint32_t bone = 0; bone < n; ++bone) {
    if (!boneMarked[bone]) continue;
    const BoneRecord& from = source.m_records[bone];
    const uint32_t checksum = source.m_names[size_t(from.NameIndex())].checksum;
    int32_t nameIndex = -1;
    for (size_t k = 0; k < m_names.GetCount(); ++k)
      if (m_names[k].checksum == checksum) nameIndex = int32_t(k);
    BoneRecord to = from;
    to.SetInt(3, from.Parent() < 0 ? -1 : remap[size_t(from.Parent())]);
    to.SetInt(7, nameIndex);
    const int32_t index = int32_t(m_records.GetCount());
    m_records.Add(to);
    m_names[size_t(nameIndex)].bone = index;
    remap[bone] = index;
  }
  m_boneCount = count;
  m_valid = source.m_valid;
  Derive();
}

void CAniSkeleton::Clear() {
  m_valid = false;
  m_flag = 1;
  m_boneCount = 0;
  m_records.Free();
  m_names.Free();
  m_nameChecksums.Free();
  m_bindTransforms.Free();
  m_bones.clear();
  m_rootTransform = CMatMatrix44();
}

// Expects an unused word, the bone count and records, the name count and records, the root matrix
// and a flag byte. On failure it returns at once with the arrays partly filled, and m_valid stays
// false.
bool CAniSkeleton::Read(CBaseStreamIn& in) {
  Clear();
  uint32_t ignored = 0, n = 0, m = 0;
  if (!AniSkeletonReadU32(in, ignored) || !AniSkeletonReadU32(in, n)) return false;
  // Tested before the array is sized, so a damaged count does not lead to a huge allocation.
  if (!in.CanHold(n, sizeof(BoneRecord))) return false;
  m_records.SetCount(n);
  if (n && !in.Read(m_records.GetData(), n * uint32_t(sizeof(BoneRecord)))) return false;
  // Each name record takes at least 16 bytes.
  if (!AniSkeletonReadU32(in, m) || m != n || !in.CanHold(m, 16)) return false;
  m_names.SetCount(m);
  for (uint32_t k = 0; k < m; ++k) {
    NameRecord& r = m_names[k];
    uint32_t bone = 0, length = 0, children = 0;
    if (!AniSkeletonReadU32(in, r.checksum) || !AniSkeletonReadU32(in, bone) ||
        !AniSkeletonReadU32(in, length))
      return false;
    if (length > in.Remaining()) return false;
    r.name.resize(length);
    if (length && !in.Read(r.name.data(), length)) return false;
    if (!AniSkeletonReadU32(in, children) || !in.CanHold(children, 4)) return false;
    for (uint32_t c = 0; c < children; ++c) {  // stored, then rebuilt from the parents
      uint32_t child = 0;
      if (!AniSkeletonReadU32(in, child)) return false;
    }
    // The name record's bone is later used as an index by callers of FindBone, so it must lie
    // within the bone array.
    if (bone >= n) return false;
    r.bone = int32_t(bone);
    // FindBone's binary search needs ascending checksums; equal neighbours are accepted.
    if (k > 0 && r.checksum < m_names[k - 1].checksum) return false;
  }
  float root[16];
  if (!in.Read(root, sizeof(root))) return false;
  if (in.GetSwap())
    for (float& f : root) ByteSwap(&f, 4);
  std::memcpy(m_rootTransform.m, root, sizeof(root));
  if (!in.Read(&m_flag, 1)) return false;
  for (uint32_t i = 0; i < n; ++i) {
    const int32_t parent = m_records[i].Parent(), name = m_records[i].NameIndex();
    // A parent below its child's index rules out cycles and lets later loops run from front to
    // back. The name index is checked here because Derive uses it without a test.
    if (parent < -1 || parent >= int32_t(i) || name < 0 || uint32_t(name) >= m) return false;
  }
  m_boneCount = n;
  m_valid = true;
  Derive();
  return true;
}

// Has to run after any change to the bone or name records. The child lists are completed first,
// because each Bone copies its list from its name record in the last loop.
void CAniSkeleton::Derive() {
  for (NameRecord& r : m_names) r.children.clear();
  for (uint32_t i = 0; i < m_boneCount; ++i) {
    const int32_t parent = m_records[i].Parent();
    if (parent >= 0) m_names[size_t(m_records[size_t(parent)].NameIndex())].children.push_back(int32_t(i));
  }
  m_nameChecksums.SetCount(m_names.GetCount());
  for (size_t k = 0; k < m_names.GetCount(); ++k) m_nameChecksums[k] = m_names[k].checksum;
  m_bindTransforms.SetCount(m_boneCount);
  m_bones.assign(m_boneCount, Bone());
  for (uint32_t i = 0; i < m_boneCount; ++i) {
    const BoneRecord& r = m_records[i];
    m_bindTransforms[i] = InvertBoneRecord(r);
    Bone& b = m_bones[i];
    std::memcpy(b.inverseBind.m, r.m, sizeof(r.m));
    // The copied column still holds the bits of the two indices, so it is replaced by the (0, 0,
    // 0, 1) of an affine matrix.
    b.inverseBind.m[0][3] = b.inverseBind.m[1][3] = b.inverseBind.m[2][3] = 0.0f;
    b.inverseBind.m[3][3] = 1.0f;
    b.parent = r.Parent();
    b.children = m_names[size_t(r.NameIndex())].children;
  }
}

// Inverts the 3x3 part by cofactors over the determinant, then takes the translation through that
// inverse and negates it. A scale of 2 with translation (4, 0, 0) gives a scale of 0.5 and
// translation (-2, 0, 0).
CMatMatrix44 CAniSkeleton::InvertBoneRecord(const BoneRecord& record) {
  const float(&a)[16] = record.m;
  // Rows r0 = a[0..2], r1 = a[4..6], r2 = a[8..10]; translation a[12..14].
  const float c00 = a[5] * a[10] - a[6] * a[9], c01 = a[6] * a[8] - a[4] * a[10],
              c02 = a[4] * a[9] - a[5] * a[8];
  const float d = a[0] * c00 + a[1] * c01 + a[2] * c02;
  CMatMatrix44 out;
  // A determinant that overflowed or is NaN is treated like zero.
  if (d == 0.0f || !std::isfinite(d)) {
    // A singular record has no inverse; the transpose keeps the bone usable.
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) out.m[r][c] = a[c * 4 + r];
  } else {
    const float inv = 1.0f / d;
    out.m[0][0] = c00 * inv;
    out.m[1][0] = c01 * inv;
    out.m[2][0] = c02 * inv;
    out.m[0][1] = (a[2] * a[9] - a[1] * a[10]) * inv;
    out.m[1][1] = (a[0] * a[10] - a[2] * a[8]) * inv;
    out.m[2][1] = (a[1] * a[8] - a[0] * a[9]) * inv;
    out.m[0][2] = (a[1] * a[6] - a[2] * a[5]) * inv;
    out.m[1][2] = (a[2] * a[4] - a[0] * a[6]) * inv;
    out.m[2][2] = (a[0] * a[5] - a[1] * a[4]) * inv;
  }
  // Reads the 3x3 part just written to out, so it must follow both branches.
  for (int c = 0; c < 3; ++c)
    out.m[3][c] = -(a[12] * out.m[0][c] + a[13] * out.m[1][c] + a[14] * out.m[2][c]);
  out.m[0][3] = out.m[1][3] = out.m[2][3] = 0.0f;
  out.m[3][3] = 1.0f;
  return out;
}

const std::string& CAniSkeleton::GetBoneName(uint32_t bone) const {
  if (bone >= m_boneCount) return kAniSkeletonNoName;
  const int32_t name = m_records[bone].NameIndex();
  return name >= 0 && size_t(name) < m_names.GetCount() ? m_names[size_t(name)].name : kAniSkeletonNoName;
}

void CAniSkeleton::SetInverseBind(uint32_t bone, const CMatMatrix44& m) {
  if (bone >= m_boneCount) return;
  BoneRecord& r = m_records[bone];
  // The copy below overwrites the whole record, including the two indices in its fourth column, so
  // they are saved and put back before Derive reads them.
  const int32_t parent = r.Parent(), name = r.NameIndex();
  std::memcpy(r.m, m.m, sizeof(r.m));
  r.SetInt(3, parent);
  r.SetInt(7, name);
  Derive();
}

int32_t CAniSkeleton::FindBone(uint32_t checksum) const {
  // Half-open [low, high): every step shrinks the range.
  size_t low = 0, high = m_nameChecksums.GetCount();
  while (low < high) {
    const size_t mid = low + (high - low) / 2;
    const uint32_t key = m_nameChecksums[mid];
    // The checksum array runs parallel to m_names, so mid is valid in both. Searching 40 in {10,
    // 20, 30, 40} looks at index 2, moves low to 3 and finds it there.
    if (key == checksum) return m_names[mid].bone;
    if (checksum < key)
      high = mid;
    else
      low = mid + 1;
  }
  // Callers test for this negative result before using it as an index.
  return -1;
}

int32_t CAniSkeleton::FindBoneByName(const std::string& name) const { return FindBone(NameChecksum(name)); }

uint32_t CAniSkeleton::NameChecksum(const std::string& name) {
  // Starts from 0 and covers the name without a terminator. Checksums stored in files match a
  // lookup by name only if they were formed in the same way.
  return CBaseChecksum32::Update(0, name.data(), name.size());
}
