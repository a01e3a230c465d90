// The bytes of "jointmap" and "skininfo" chunks, little-endian.
#pragma once

#include <cstdint>
#include <vector>

std::vector<uint8_t> WriteJointMapChunk(const std::vector<std::vector<uint16_t>>& lists);

struct SkinVertexRecord {
  float weights[4];
  int32_t bones[4];
};
std::vector<uint8_t> WriteSkinInfoChunk(const std::vector<SkinVertexRecord>& vertices, uint32_t version = 1);
