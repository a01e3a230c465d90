// The patch terrain's readable descriptions turned into their files: a configuration's ground materials
// (".deg") and a level's terrain section, with the pictures they name written as TGA textures.
//
// Ground materials, one line each ('#' starts a comment):
//   material KIND NAME COLOUR NORMAL X Y W H WIDTH LENGTH USENORMAL
// Terrain section:
//   pattern COLOUR NORMAL MASK ANGLE SCALEU SCALEV MATERIAL OFFSETU OFFSETV   (texture indices, -1 default)
//   texture NAME | texture -                                                  (an absent entry)
//   mask W H R G B A                                  an embedded layer-mask picture of one colour
//   maskrecord TEXTURE WIDTH HEIGHT U V               where a patch lies in a mask
//   lightmaps VERSION COUNT                           COUNT records without light map
//   lightmap PAGE SU SV OU OV [PAGE SU SV OU OV]      a record after those: light-map pages A and B (the
//       light scene's page ids; B as A when left out) and where the patch lies in each: u = OU + SU x
//       the patch's column / columns, v = OV + SV x row / rows (row 0 at the patch's far z)
//   patch ID X Z COLUMNS ROWS P0 P1 P2 P3 MASK LAYER HEIGHTS... [lightmap INDEX]
//       HEIGHTS: flat H | ramp TOP EDGE BOTTOM (row 0 at TOP, rows 1 to ROWS from EDGE to BOTTOM),
//       world units; LAYER: the layer of every cell; INDEX: its light-map record (-1, the default: none)
//   links                                             neighbour links between patches that share a side
//   decalmaterial ID COLOUR NORMAL
//   decaltemplate ID KIND MATERIAL WIDTH DEPTH U0 V0 U1 V1 NORMALMAP
//   decal TEMPLATE VARIANTMASK X Z ANGLE SCALEX SCALEZ OPACITY ORDER
// Both take pictures to write beside them:
//   image NAME W H R G B A [X0 Y0 X1 Y1 R G B A]...   NAME.tga, one colour with rectangles over it
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/visualwriter/CFmtTerrainWriter.h"

struct CTerrainBuildImage {
  std::string name;
  std::vector<uint8_t> tga;
};

namespace TerrainBuild {
bool ParseGroundMaterials(const std::string& text, std::vector<CFmtGroundMaterial>& out,
                          std::vector<CTerrainBuildImage>& images, std::string& error);
bool ParseTerrain(const std::string& text, CFmtTerrainWorld& out, std::vector<CTerrainBuildImage>& images,
                  std::string& error);
// Links every pair of patches of one size that share a side.
void LinkNeighbours(std::vector<CFmtTerrainPatch>& patches, float spacing = 5.0f);
// Writes the pictures as folder/NAME.tga.
bool WriteImages(const std::vector<CTerrainBuildImage>& images, const std::string& folder,
                 std::string& error);
}  // namespace TerrainBuild
