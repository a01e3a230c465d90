/*
 * Turns a binary stream into weight tables between bones and bodies, and into a map of bind poses
 * by key. Each constructor reads its section in one pass and returns at the first read or count
 * that fails. Whatever entries were complete by then stay in the tables, so only the valid flag,
 * set on the last line, tells a whole section from a partial one. The stream position is the only
 * link between fields, so reads must keep the stored order.
 */
#include "engine/physics/CPskRagdollBoneMap.h"

#include "code_shared/base/CBaseStream.h"

namespace {

// Smallest stored sizes, for checking counts against the bytes that remain.
constexpr uint64_t kPskBomBoneEntryMin = 4 + 4 + 1 + 12;
constexpr uint64_t kPskBomBoneItemSize = 16;
constexpr uint64_t kPskBomBodyEntryMin = 4 + 1 + 4;
constexpr uint64_t kPskBomBodyItemMin = 16;
constexpr uint64_t kPskBomBindEntryMin = 4 + 4 + 12 + 36 + 4;
// One pair is version, first and second value at 4 bytes each. The sizes above are likewise sums
// of the fields read in the loops below, and must change with them.
constexpr uint64_t kPskBomPairSize = 12;

// A count that could not fit in what remains fails the stream before anything is allocated.
bool PskBomCountFits(CBaseStreamIn& in, uint32_t count, uint64_t minSize) {
  if (in.HasFailed()) return false;
  const uint64_t left = in.Remaining();
  // UINT64_MAX stands for an unknown length and skips the test. Otherwise 3 pairs need 3 * 12 = 36
  // bytes, so 35 left fails. The 64-bit product cannot wrap for a 32-bit count.
  if (left != UINT64_MAX && uint64_t(count) * minSize > left) {
    in.MarkFailed();
    return false;
  }
  return true;
}

template <typename T>
bool PskBomRead(CBaseStreamIn& in, T& value) {
  in >> value;
  return !in.HasFailed();
}

}  // namespace

CPskRagdollBoneMap::CPskRagdollBoneMap(CBaseStreamIn& in) {
  uint32_t boneCount = 0, bodyCount = 0;
  if (!PskBomRead(in, m_version) || !PskBomRead(in, boneCount) || !PskBomRead(in, bodyCount)) return;
  if (!PskBomCountFits(in, boneCount, kPskBomBoneEntryMin)) return;
  // Entries grow one by one, so a count the stream cannot tell about costs nothing beyond the data.
  for (uint32_t b = 0; b < boneCount; ++b) {
    BoneEntry entry;
    uint32_t n = 0;
    if (!PskBomRead(in, entry.version) || !PskBomRead(in, n) || !PskBomCountFits(in, n, kPskBomBoneItemSize))
      return;
    for (uint32_t i = 0; i < n; ++i) {
      BoneItem item;
      if (!PskBomRead(in, item.version) || !PskBomRead(in, item.body) || !PskBomRead(in, item.weight) ||
          !PskBomRead(in, item.spare))
        return;
      entry.items.push_back(item);
    }
    if (!PskBomRead(in, entry.flag)) return;
    for (float& v : entry.values)
      if (!PskBomRead(in, v)) return;
    m_bones.push_back(std::move(entry));
  }
  // Tested only now, because the bone entries had to be consumed before the remaining bytes could
  // be measured against the bodies.
  if (!PskBomCountFits(in, bodyCount, kPskBomBodyEntryMin)) return;
  for (uint32_t b = 0; b < bodyCount; ++b) {
    BodyEntry entry;
    uint32_t n = 0;
    if (!PskBomRead(in, entry.version) || !PskBomRead(in, entry.flag)) return;
    // Version 1 goes from the flag straight to the item count, version 2 puts one value between
    // them and version 3 two more. A wrong gate would shift every later read.
    if (entry.version >= 2 && !PskBomRead(in, entry.value)) return;
    if (entry.version >= 3 && (!PskBomRead(in, entry.values[0]) || !PskBomRead(in, entry.values[1]))) return;
    if (!PskBomRead(in, n) || !PskBomCountFits(in, n, kPskBomBodyItemMin)) return;
    for (uint32_t i = 0; i < n; ++i) {
      BodyItem item;
      if (!PskBomRead(in, item.version) || !PskBomRead(in, item.bone) || !PskBomRead(in, item.spare[0]) ||
          !PskBomRead(in, item.spare[1]))
        return;
      if (item.version >= 2) {
        if (!PskBomRead(in, item.weight)) return;
      } else {
        // Inside the loop n is at least 1, so the division is defined; 4 items give 0.25 each.
        item.weight = 1.0f / float(n);  // the file carries none: the entry's items share the body evenly
      }
      entry.items.push_back(item);
    }
    m_bodies.push_back(std::move(entry));
  }
  m_valid = true;
}

CPskRagdollAniSkeletonLayout::CPskRagdollAniSkeletonLayout(CBaseStreamIn& in) {
  if (!PskBomRead(in, m_version) || !PskBomRead(in, m_entryCount) ||
      !PskBomCountFits(in, m_entryCount, kPskBomBindEntryMin))
    return;
  for (uint32_t e = 0; e < m_entryCount; ++e) {
    Entry entry;
    uint32_t n = 0;
    if (!PskBomRead(in, entry.key) || !PskBomRead(in, entry.version)) return;
    float p[3];
    for (float& v : p)
      if (!PskBomRead(in, v)) return;
    entry.position = CMatVector3(p[0], p[1], p[2]);
    CMatMatrix33 rotation;
    in >> rotation;
    if (in.HasFailed()) return;
    entry.rotation = rotation;
    if (!PskBomRead(in, n) || !PskBomCountFits(in, n, kPskBomPairSize)) return;
    for (uint32_t i = 0; i < n; ++i) {
      uint32_t version = 0;
      int32_t first = 0, second = 0;
      if (!PskBomRead(in, version) || !PskBomRead(in, first) || !PskBomRead(in, second)) return;
      entry.pairs[first] = second;
    }
    // The move is only a cast until the assignment runs, so the key is still intact when it picks
    // the slot.
    m_entries[entry.key] = std::move(entry);
  }
  // m_entryCount stays as stored even when keys repeat: a count of 3 with keys 0, 1, 1 is valid,
  // yet Find(2) returns null.
  m_valid = true;
}

const CPskRagdollAniSkeletonLayout::Entry* CPskRagdollAniSkeletonLayout::Find(int32_t key) const {
  auto it = m_entries.find(key);
  return it == m_entries.end() ? nullptr : &it->second;
}
