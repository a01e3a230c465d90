// Turns a list of boxes or a height field into Detour navigation tiles with Recast, and writes them as
// the 'MSET' tile set that the navigation mesh loads. Used by tests, benchmarks and the sample level.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "DetourNavMesh.h"

// An axis-aligned solid box in world units. Its top is walkable ground of the given area unless
// walkable is false (then it only blocks).
struct CNavBuildBox {
  float min[3] = {0, 0, 0};
  float max[3] = {0, 0, 0};
  uint8_t area = 1;
  bool walkable = true;
};

// A link between two points that the mesh cannot walk (a ladder, a jump), in world units.
struct CNavBuildOffMeshLink {
  float start[3] = {0, 0, 0};
  float end[3] = {0, 0, 0};
  float radius = 5.0f;
  bool bidirectional = true;
  uint32_t userId = 0;
  uint8_t area = 1;
  uint16_t flags = 1;
};

// Build settings; lengths in world units (the builder scales them by 0.1 into Detour units).
struct CNavBuildSettings {
  float cellSize = 1.0f;
  float cellHeight = 0.5f;
  float agentHeight = 18.0f;
  float agentRadius = 0.0f;
  float agentClimb = 4.0f;
  int tileCells = 0;             // cells along a tile's side; 0 builds one tile over everything
  int minRegionArea = 4;         // cells
  float maxEdgeLength = 120.0f;  // longest polygon edge along a border; 0 leaves borders unsplit
  uint16_t flagsByArea[64];      // polygon flags given to each area; every area 1 by default
  CNavBuildSettings() {
    for (uint16_t& f : flagsByArea) f = 1;
  }
};

// One built tile: its reference in a mesh made from the set and its Detour data.
struct CNavBuildTile {
  uint32_t ref = 0;
  std::vector<uint8_t> data;
};

class CNavBuild {
 public:
  void AddBox(const CNavBuildBox& box) { m_boxes.push_back(box); }
  // A height field of columns x rows heights (world units, row-major along z), its first sample at
  // (originX, originZ), samples spacing apart; the ground reaches from baseY up to the heights.
  void SetHeightField(int columns, int rows, float originX, float originZ, float spacing, float baseY,
                      std::vector<float> heights);
  void AddOffMeshLink(const CNavBuildOffMeshLink& link) { m_links.push_back(link); }
  const std::vector<CNavBuildBox>& GetBoxes() const { return m_boxes; }

  // Builds every tile; the parameters describe the mesh the tiles belong to (Detour units).
  // False when Recast or Detour refuses the input or nothing walkable results.
  bool Build(const CNavBuildSettings& settings, dtNavMeshParams& params, std::vector<CNavBuildTile>& tiles,
             std::string* error = nullptr) const;

  // The 'MSET' container for the tiles, big-endian throughout (tile payloads swapped too) when asked.
  static std::vector<uint8_t> WriteTileSet(const dtNavMeshParams& params,
                                           const std::vector<CNavBuildTile>& tiles, bool bigEndian = false);
  // Build and write in one go, with the u32 navigation block version (3) in front. Empty on failure.
  std::vector<uint8_t> BuildNavigationFile(const CNavBuildSettings& settings, bool bigEndian = false) const;

 private:
  bool Bounds(float* bmin, float* bmax) const;
  std::vector<CNavBuildBox> m_boxes;
  std::vector<CNavBuildOffMeshLink> m_links;
  int m_hfColumns = 0, m_hfRows = 0;
  float m_hfOrigin[2] = {0, 0};
  float m_hfSpacing = 1.0f, m_hfBase = 0.0f;
  std::vector<float> m_hfHeights;
};

// Appends a u32 or f32 to a byte vector in the chosen byte order.
void NavBuildPutU32(std::vector<uint8_t>& out, uint32_t value, bool bigEndian);
void NavBuildPutF32(std::vector<uint8_t>& out, float value, bool bigEndian);

// Reads a scene description (the navbuild command's input) into the builder and its settings. Lines, in
// world units, '#' starting a comment:
//   cell <size> <height> | agent <height> <radius> <climb> | tile <cells>
//   box <minx> <miny> <minz> <maxx> <maxy> <maxz> [area] [solid]
//   link <sx> <sy> <sz> <ex> <ey> <ez> [radius] [user id]
//   flags <area 0..63> <polygon flags 0..65535>   (the flags every polygon of that area gets)
//   heightfield <columns> <rows> <origin x> <origin z> <spacing> <base y> <heights...>
// False at the first line that cannot be read, with its number and word in error.
bool ReadNavBuildScene(std::istream& in, CNavBuild& build, CNavBuildSettings& settings, std::string& error);
