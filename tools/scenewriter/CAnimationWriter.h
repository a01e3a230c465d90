// The bytes of "skeleton" chunks and ".caf" clip files, little- or big-endian, for fixtures, seeds and the
// sample's build.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SkeletonWriterBone {
  std::string name;
  int32_t parent = -1;
  // The inverse bind transform, row-vector form; elements 3 and 7 are replaced by parent and name index.
  float inverseBind[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

struct SkeletonWriterOptions {
  bool bigEndian = false;
  float root[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  uint8_t flag = 1;
  // Child lists as stored, by bone; empty means the lists the parents give.
  std::vector<std::vector<int32_t>> storedChildren;
};

// Name records are written in checksum order, each pointing at its bone.
std::vector<uint8_t> WriteSkeletonChunk(const std::vector<SkeletonWriterBone>& bones,
                                        const SkeletonWriterOptions& options = {});

struct ClipWriterKey {
  float time = 0.0f;
  float value[4] = {0, 0, 0, 0};
  float tangent[4] = {0, 0, 0, 0};
};

struct ClipWriterTrack {
  std::string bone;
  uint32_t channel = 0;  // 0 translation, 1 rotation
  std::vector<ClipWriterKey> keys;
};

// Tracks in order, their keys one after the other.
std::vector<uint8_t> WriteClipFile(const std::vector<ClipWriterTrack>& tracks, float length, uint32_t mode,
                                   bool bigEndian = false);

uint32_t AnimationWriterChecksum(const std::string& name);
