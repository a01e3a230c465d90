// The bone hierarchy of a skinned model: per bone its inverse bind transform, its parent and its children,
// and the bones' names sorted by checksum for lookups. Read-only once built; poses of it are
// CAniSkeletonPose.
//
// Built from a "skeleton" chunk of a scene resource, as a subset of another skeleton that keeps a few named
// bones and their ancestors, or (for the physics and its tests) from a plain parent list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "code_shared/base/CBaseAlignedArray.h"
#include "code_shared/base/CMatMatrix44.h"

class CBaseStreamIn;

class CAniSkeleton {
 public:
  // The 64 bytes a bone takes in memory and in the chunk: its inverse bind transform in row-vector form,
  // whose fourth column carries integers: element 3 the parent (-1 for a root), element 7 the name record.
  struct BoneRecord {
    float m[16];
    int32_t Parent() const { return Int(3); }
    int32_t NameIndex() const { return Int(7); }
    int32_t Int(int element) const;
    void SetInt(int element, int32_t value);
  };
  static_assert(sizeof(BoneRecord) == 64);

  struct NameRecord {
    uint32_t checksum = 0;
    std::string name;
    int32_t bone = -1;
    std::vector<int32_t> children;  // ascending
  };

  // What other code reads of a bone, derived from its records.
  struct Bone {
    CMatMatrix44 inverseBind;       // model space at bind time into the bone's space (column 3 cleaned)
    int32_t parent = -1;            // lower than the bone's own index; -1 for a root bone
    std::vector<int32_t> children;  // ascending
  };

  // Reads a "skeleton" chunk from its first byte. A chunk whose counts do not fit it, or whose tables do
  // not hold together (a parent not below its bone, an index out of range, checksums out of order), gives
  // an empty skeleton: IsValid() answers false.
  explicit CAniSkeleton(CBaseStreamIn& in);
  // Keeps the bones named and all their ancestors, each once, in the source's order.
  CAniSkeleton(const CAniSkeleton& source, const std::vector<std::string>& names);
  // parents[i] is bone i's parent; a parent that is not a lower index makes the bone a root. Bones are
  // named "bone<i>" and bind at the identity.
  explicit CAniSkeleton(const std::vector<int32_t>& parents);

  bool IsValid() const { return m_valid; }
  uint32_t GetBoneCount() const { return m_boneCount; }
  const Bone& GetBone(uint32_t bone) const { return m_bones[bone]; }
  const BoneRecord& GetBoneRecord(uint32_t bone) const { return m_records[bone]; }
  const CMatMatrix44& GetBindTransform(uint32_t bone) const { return m_bindTransforms[bone]; }
  const NameRecord& GetNameRecord(uint32_t index) const { return m_names[index]; }
  uint32_t GetNameCount() const { return uint32_t(m_names.GetCount()); }
  // The bone's name, or empty when it has no name record.
  const std::string& GetBoneName(uint32_t bone) const;
  uint8_t GetFlag() const { return m_flag; }
  void SetInverseBind(uint32_t bone, const CMatMatrix44& m);

  // The bone whose name has this checksum, or -1.
  int32_t FindBone(uint32_t checksum) const;
  int32_t FindBoneByName(const std::string& name) const;
  static uint32_t NameChecksum(const std::string& name);

  // The true inverse of a bone record's affine part: the model-space transform of the bone at bind time.
  static CMatMatrix44 InvertBoneRecord(const BoneRecord& record);

  CMatMatrix44 m_rootTransform;  // of the whole skeleton

 private:
  bool Read(CBaseStreamIn& in);
  void Clear();
  // Rebuilds children, the checksum key array, bind transforms and the derived bone table.
  void Derive();

  bool m_valid = false;
  uint8_t m_flag = 1;
  uint32_t m_boneCount = 0;
  CBaseAlignedArray<BoneRecord> m_records;
  CBaseAlignedArray<NameRecord> m_names;
  CBaseAlignedArray<uint32_t> m_nameChecksums;
  CBaseAlignedArray<CMatMatrix44> m_bindTransforms;
  std::vector<Bone> m_bones;
};
