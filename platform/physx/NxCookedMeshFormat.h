// The cooked triangle-mesh format of the physics platform (written by tools/cookedmesh). All values
// little-endian:
//   u32 magic 'EFCM' (bytes "EFCM"), u32 version, u32 flags, u32 vertex count V, u32 triangle count T,
//   V x 3 floats (x, y, z), T x 3 indices (u16 with kCookedMeshIndex16, else u32),
//   with kCookedMeshMaterials T x u16 triangle materials, u32 page count P, P x 6 floats (min, max).
#pragma once

#include <cstdint>

constexpr uint32_t kCookedMeshMagic = 0x4D434645;  // "EFCM" as stored
constexpr uint32_t kCookedMeshVersion = 1;
constexpr uint32_t kCookedMeshIndex16 = 0x1;
constexpr uint32_t kCookedMeshMaterials = 0x2;
constexpr uint32_t kCookedMeshMaxVertices = 1u << 24;
constexpr uint32_t kCookedMeshMaxTriangles = 1u << 24;
