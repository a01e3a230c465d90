// The two sections of a ragdoll binding file (".bom"), read in order from one stream: the weight tables
// that tie bodies and bones to each other, then the bind poses of the bodies and joint frames.
//
// Every count is checked against the bytes that remain and every read against the stream's end: a cut
// or corrupt file leaves the reader not valid, and no ragdoll is built from it.
#pragma once

#include <cfloat>
#include <cstdint>
#include <map>
#include <vector>

#include "code_shared/base/CMatMatrix33.h"
#include "code_shared/base/CMatVector3.h"

class CBaseStreamIn;

// Section 1.
class CPskRagdollBoneMap {
 public:
  struct BoneItem {  // a body that moves the bone while it is a ragdoll
    uint32_t version = 0;
    int32_t body = -1;
    float weight = 0;
    uint32_t spare = 0;
  };
  struct BoneEntry {
    uint32_t version = 0;
    std::vector<BoneItem> items;
    uint8_t flag = 0;
    float values[3] = {0, 0, 1};
  };
  struct BodyItem {  // a bone that places the body while it is animated
    uint32_t version = 0;
    int32_t bone = -1;
    float weight = 0;  // items of version 1 carry none in the file: 1 / item count
    float spare[2] = {0, 0};
  };
  struct BodyEntry {
    uint32_t version = 0;
    uint8_t flag = 0;
    int32_t value = -1;                 // version 2 and later
    float values[2] = {FLT_MAX, 0.0f};  // version 3 and later
    std::vector<BodyItem> items;
  };

  explicit CPskRagdollBoneMap(CBaseStreamIn& in);
  bool IsValid() const { return m_valid; }

  uint32_t m_version = 0;
  std::vector<BoneEntry> m_bones;   // in bone order
  std::vector<BodyEntry> m_bodies;  // in body order

 private:
  bool m_valid = false;
};

// Section 2.
class CPskRagdollAniSkeletonLayout {
 public:
  struct Entry {
    int32_t key = 0;  // a body index; at or above the body count: joint (key - body count)
    uint32_t version = 0;
    CMatVector3 position;
    CMatMatrix33 rotation{CMatVector3(0, 0, 0), CMatVector3(0, 0, 0), CMatVector3(0, 0, 0)};
    std::map<int32_t, int32_t> pairs;  // by first value
  };

  explicit CPskRagdollAniSkeletonLayout(CBaseStreamIn& in);
  bool IsValid() const { return m_valid; }
  // The entry of a key, or null when the file has none.
  const Entry* Find(int32_t key) const;

  uint32_t m_version = 0;
  uint32_t m_entryCount = 0;           // keys 0 to count - 1 are bound
  std::map<int32_t, Entry> m_entries;  // a key read twice keeps the later entry

 private:
  bool m_valid = false;
};
