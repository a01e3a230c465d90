// A level's visual section (heightfield, light scene with its light-map pages, water, then ambient
// sounds, terrain, volume effects and groups) from a readable description. Lines ('#' starts a comment):
//   heightfield COLUMNS ROWS ORIGIN_X ORIGIN_Z EXTENT_X EXTENT_Z BASE     every sample BASE
//   raise X0 Z0 X1 Z1 HEIGHT                  samples within the rectangle (world units) set to HEIGHT
//   variant INDEX FLAGS SUN_X SUN_Y SUN_Z     a settings record, the other values at their defaults
//   color N R G B | vector N X Y Z | name N TEXT   change the last variant's record
//   lampkind NAME KIND SPOT MASK FREQUENCY AMPLITUDE  then 18 numbers: high, base and low groups of
//                                             (red green blue range-scale cone inner)
//   lamp NAME KIND_NAME TAG TIME_OFFSET X Y Z RANGE INTENSITY   hanging straight down
//   lightmaps VARIANT VERSION                 the light-map set of a variant record
//   page ID MIN_X MIN_Y MIN_Z MAX_X MAX_Y MAX_Z FLAG QUALITY   then picture lines (size, fill, rect as
//                                             the image descriptions), up to "endpage"
//   water VERSION
//   instance ID TEMPLATE COLUMNS ROWS CELL KIND X Y Z
// and the sources and records of the later parts:
//   ambient FILE | terrain FILE | volumefx FILE   the readable descriptions of those parts, beside this one
//   groups VERSION                            the groups' version (3 when absent)
//   group NAME VALUE                          a group, then its ids:
//   entities ID... | patches ID...
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/visualwriter/CFmtGroupsWriter.h"

struct CTerrainBuildImage;

// What the description names for the later parts.
struct CVisualSectionSources {
  std::string ambient, terrain, volumefx;  // file names; empty: the part is written empty
  CFmtGroups groups;
};

// The first three parts (heightfield, light scene, water).
bool BuildVisualLevel(const std::string& text, std::vector<uint8_t>& out, std::string& error);
bool BuildVisualLevel(const std::string& text, std::vector<uint8_t>& out, CVisualSectionSources& sources,
                      std::string& error);
// The whole section: the first three parts, the ambient sounds, the terrain, the volume effects and the
// groups, in that order. folder: where the named sources lie; images: the terrain's pictures to write.
bool BuildVisualSection(const std::string& text, const std::string& folder, std::vector<uint8_t>& out,
                        std::vector<CTerrainBuildImage>& images, std::string& error);
