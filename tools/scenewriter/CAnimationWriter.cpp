/*
 * Builds skeleton chunks and clip files through AnimationBytes, a growing buffer that swaps single
 * numbers for big-endian output and copies blocks as they are. In both formats names are matched
 * by AnimationWriterChecksum: skeleton name records are sorted by it, and clip tracks store it in
 * place of the bone's name.
 */
#include "tools/scenewriter/CAnimationWriter.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "code_shared/base/CBaseChecksum32.h"

namespace {

class AnimationBytes {
 public:
  explicit AnimationBytes(bool bigEndian) : m_big(bigEndian) {}
  // The swap turns 0x11223344 into 0x44332211 before the host's bytes are copied, so both settings
  // count on a little-endian host.
  void U32(uint32_t v) {
    if (m_big) v = (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
    Raw(&v, 4);
  }
  void F32(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    U32(v);
  }
  void Raw(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    out.insert(out.end(), p, p + size);
  }
  std::vector<uint8_t> out;

 private:
  bool m_big;
};

}  // namespace

uint32_t AnimationWriterChecksum(const std::string& name) {
  return CBaseChecksum32::Update(0, name.data(), name.size());
}

std::vector<uint8_t> WriteSkeletonChunk(const std::vector<SkeletonWriterBone>& bones,
                                        const SkeletonWriterOptions& options) {
  const size_t n = bones.size();
  std::vector<size_t> order(n);
  std::iota(order.begin(), order.end(), size_t(0));
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return AnimationWriterChecksum(bones[a].name) < AnimationWriterChecksum(bones[b].name);
  });
  std::vector<int32_t> nameIndex(n);
  // Inverts the sort: an order of {2, 0, 1} gives nameIndex {1, 2, 0}, the place of each bone's
  // name record.
  for (size_t k = 0; k < n; ++k) nameIndex[order[k]] = int32_t(k);
  AnimationBytes b(options.bigEndian);
  b.U32(1);
  b.U32(uint32_t(n));
  for (size_t i = 0; i < n; ++i) {
    float m[16];
    std::memcpy(m, bones[i].inverseBind, sizeof(m));
    // Copies the integer's bits into the float's place; an assignment would convert the number
    // instead.
    std::memcpy(&m[3], &bones[i].parent, 4);
    std::memcpy(&m[7], &nameIndex[i], 4);
    b.Raw(m, sizeof(m));  // the blocks are never swapped
  }
  b.U32(uint32_t(n));
  for (size_t k = 0; k < n; ++k) {
    const size_t bone = order[k];
    b.U32(AnimationWriterChecksum(bones[bone].name));
    b.U32(uint32_t(bone));
    b.U32(uint32_t(bones[bone].name.size()));
    b.Raw(bones[bone].name.data(), bones[bone].name.size());
    std::vector<int32_t> children;
    // Once some lists are given, a bone past their end gets no children; parents are consulted
    // only when no list is given at all.
    if (bone < options.storedChildren.size()) {
      children = options.storedChildren[bone];
    } else if (options.storedChildren.empty()) {
      for (size_t c = 0; c < n; ++c)
        if (bones[c].parent == int32_t(bone)) children.push_back(int32_t(c));
    }
    b.U32(uint32_t(children.size()));
    for (int32_t c : children) b.U32(uint32_t(c));
  }
  for (float f : options.root) b.F32(f);
  b.Raw(&options.flag, 1);
  return b.out;
}

std::vector<uint8_t> WriteClipFile(const std::vector<ClipWriterTrack>& tracks, float length, uint32_t mode,
                                   bool bigEndian) {
  AnimationBytes b(bigEndian);
  b.U32(uint32_t(tracks.size()));
  // Index of the track's first key among all keys: tracks of 2 and 3 keys start at 0 and 2, and
  // the total written after the records is 5.
  uint32_t first = 0;
  for (const ClipWriterTrack& t : tracks) {
    const uint32_t record[4] = {first, uint32_t(t.keys.size()), t.channel, AnimationWriterChecksum(t.bone)};
    b.Raw(record, sizeof(record));
    first += uint32_t(t.keys.size());
  }
  b.U32(first);
  // All times come first, then all value and tangent pairs in the same order, so one key index
  // serves both arrays. Like the track records, they are not swapped.
  for (const ClipWriterTrack& t : tracks)
    for (const ClipWriterKey& k : t.keys) b.Raw(&k.time, 4);
  for (const ClipWriterTrack& t : tracks)
    for (const ClipWriterKey& k : t.keys) {
      b.Raw(k.value, 16);
      b.Raw(k.tangent, 16);
    }
  b.F32(length);
  b.U32(mode);
  return b.out;
}
