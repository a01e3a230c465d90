// The vertex element table: for every bit of a vertex format word the element's size, declaration type,
// usage and name. Row order is the order of the elements inside a vertex.
#pragma once

#include <cstdint>

struct CDspVertexElementRow {
  uint32_t bit;
  uint32_t size;
  uint32_t declType;  // D3DDECLTYPE_*
  uint8_t usage;      // D3DDECLUSAGE_*
  uint8_t usageIndex;
  char name[31];
};

// The rows, ended by a row whose bit is 0xFFFFFFFF.
const CDspVertexElementRow* DspVertexElementTable();
constexpr int kDspVertexElementRows = 27;

// Byte size of one vertex of the format: the sizes of the rows whose bit is in it.
uint32_t DspVertexStride(uint32_t format);
// Byte offset of the element of a row inside a vertex of the format; -1 when the format lacks the bit.
int DspVertexElementOffset(uint32_t format, uint32_t bit);

// Vertex format words of the engine's vertex kinds.
namespace DspVertexFormat {
constexpr uint32_t kXYZW = 0x00000002;
constexpr uint32_t kXYZ = 0x00000001;
constexpr uint32_t kXY = 0x00000010;
constexpr uint32_t kNormal = 0x00000800;
constexpr uint32_t kDiffuse = 0x00008000;
constexpr uint32_t kSpecular = 0x00010000;
constexpr uint32_t kTex1 = 0x00020000;
constexpr uint32_t kTex2 = 0x00040000;
constexpr uint32_t kTex3 = 0x00080000;
constexpr uint32_t kTex1x3 = 0x00004000;
constexpr uint32_t kBlendWeight0 = 0x00000004;
constexpr uint32_t kBlendIndices = 0x00000008;
constexpr uint32_t kTangent = 0x00002000;
constexpr uint32_t kBinormal = 0x00001000;
constexpr uint32_t k1Scalar = 0x00200000;

constexpr uint32_t kSimple = 0x00000001;
constexpr uint32_t kRigidSkinned = 0x00000008;
constexpr uint32_t kSkinned = 0x0000000C;
constexpr uint32_t kTangentFrame = 0x00003000;
constexpr uint32_t kColor = 0x00008000;
constexpr uint32_t kScreen = 0x0000C002;
constexpr uint32_t kUV = 0x00020001;
constexpr uint32_t kStd = 0x00020801;
constexpr uint32_t kStdColored = 0x00028001;
constexpr uint32_t k2ndUV = 0x00040000;
constexpr uint32_t k3rdUV = 0x00080000;
constexpr uint32_t kSingleScalar = 0x00200000;
constexpr uint32_t kCompressed16Byte = 0x04000001;
constexpr uint32_t kCompressed32Byte = 0x0C018021;
}  // namespace DspVertexFormat
