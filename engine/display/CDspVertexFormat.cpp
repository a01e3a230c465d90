// The vertex element table and the stride and offset rules that follow from it.
#include "engine/display/CDspVertexFormat.h"

#include "platform/d3d9/D3D9Types.h"

namespace {

// Maps vertex format words to vertex layouts by walking one ordered table. Both the stride and the
// offset calculation scan these rows from the top, so row order, not bit value, decides where an
// element lies. The scans stop at the closing row with bit 0xFFFFFFFF, which has to stay last.
// Reordering rows or changing a size moves elements in vertex data that is already stored.
constexpr CDspVertexElementRow kRows[kDspVertexElementRows + 1] = {
    {0x00000002, 16, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITION, 0, "XYZW"},
    {0x00000001, 12, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0, "XYZ"},
    {0x00000010, 8, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_POSITION, 0, "XY"},
    {0x02000000, 4, D3DDECLTYPE_SHORT2N, D3DDECLUSAGE_POSITION, 0, "XY Short"},
    {0x00000800, 12, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0, "Normal"},
    {0x00008000, 4, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0, "Diffuse"},
    {0x00010000, 4, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1, "Specular"},
    {0x00020000, 8, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 0, "Tex1"},
    {0x00040000, 8, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 1, "Tex2"},
    {0x00080000, 8, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 2, "Tex3"},
    {0x00100000, 8, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 3, "Tex4"},
    {0x00004000, 12, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_TEXCOORD, 0, "Tex1x3"},
    {0x00000100, 16, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_TEXCOORD, 0, "Tex1x4"},
    {0x00000200, 16, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_TEXCOORD, 1, "Tex2x4"},
    {0x00000400, 16, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_TEXCOORD, 2, "Tex3x4"},
    {0x40000000, 16, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_TEXCOORD, 3, "Tex4x4"},
    {0x04000000, 4, D3DDECLTYPE_SHORT2N, D3DDECLUSAGE_TEXCOORD, 0, "Tex1 Short"},
    {0x08000000, 4, D3DDECLTYPE_SHORT2N, D3DDECLUSAGE_TEXCOORD, 1, "Tex2 Short"},
    {0x20000000, 4, D3DDECLTYPE_SHORT2N, D3DDECLUSAGE_TEXCOORD, 2, "Tex3 Short"},
    {0x00200000, 4, D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_TEXCOORD, 4, "1Scalar"},
    {0x00400000, 8, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 5, "2Scalars"},
    {0x00000004, 4, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_BLENDWEIGHT, 0, "BlendWeight0"},
    {0x00000040, 8, D3DDECLTYPE_SHORT4N, D3DDECLUSAGE_BLENDWEIGHT, 0, "BlendWeight0 SShort"},
    {0x00000020, 4, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_BLENDWEIGHT, 1, "BlendWeight1"},
    {0x00000008, 4, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_BLENDINDICES, 0, "BlendIndices"},
    {0x00002000, 12, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_TANGENT, 0, "Tangent"},
    {0x00001000, 12, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_BINORMAL, 0, "Binormal"},
    {0xFFFFFFFF, 0, D3DDECLTYPE_UNUSED, 0, 0, ""},
};

}  // namespace

const CDspVertexElementRow* DspVertexElementTable() { return kRows; }

uint32_t DspVertexStride(uint32_t format) {
  uint32_t stride = 0;
  // The end marker is tested before the mask, since 0xFFFFFFFF would match any nonzero format.
  // Clearing handled bits lets the scan end early. For 0x00020801 it adds XYZ 12, Normal 12 and
  // Tex1 8, giving 32. A bit without a row, such as 0x80, adds nothing.
  for (const CDspVertexElementRow* row = kRows; row->bit != 0xFFFFFFFF && format != 0; ++row) {
    if (format & row->bit) {
      stride += row->size;
      format &= ~row->bit;
    }
  }
  return stride;
}

int DspVertexElementOffset(uint32_t format, uint32_t bit) {
  if (!(format & bit)) return -1;
  int offset = 0;
  for (const CDspVertexElementRow* row = kRows; row->bit != 0xFFFFFFFF; ++row) {
    // The match is tested before the size is added, so the offset covers just the elements ahead
    // of it: Tex1 in 0x00020801 lies at 12 + 12 = 24.
    if (row->bit == bit) return offset;
    if (format & row->bit) offset += int(row->size);
  }
  // Reached when bit overlaps the format but equals no row, as with a mask of several bits.
  return -1;
}
