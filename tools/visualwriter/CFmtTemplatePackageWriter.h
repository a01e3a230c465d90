// Writes template packages (".vtp"): groups of visual templates by kind, for test fixtures, fuzz seeds and
// the sample content. The bytes the game does not interpret are written as 0.
//
// templatebuild's readable list, one command a line ('#' starts a comment):
//
//   group resource|animation|effect|physic|shadow|<kind number>
//   template <id> <name> [<flag byte>]     a record of the group above (any kind above 4: the id alone)
//   part <name> <mode> [<asset> ...]       a part of the template above
//   transform <part> <x> <y> <z> [<9 rotation values, row by row>]   resource and shadow templates
//   body static|dynamic|kinematic|<number> physic templates
//   box <material> <x> <y> <z> <half x> <half y> <half z> [<angle x> <angle y> <angle z>]
//   sphere <material> <x> <y> <z> <radius>
//   capsule <material> <x> <y> <z> <radius> <half height> [<angle x> <angle y> <angle z>]
//   shape <type> <material> <9 values>     any shape type, as stored
//
// Asset names keep their backslashes; angles are radians.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct CFmtTemplatePart {
  std::string name;
  uint8_t mode = 0;
  std::vector<std::string> assets;
};

struct CFmtTemplateTransform {
  std::string part;
  std::array<float, 3> translation{};
  std::array<float, 9> rotation{1, 0, 0, 0, 1, 0, 0, 0, 1};
};

struct CFmtTemplateShape {
  uint8_t type = 0;  // 0 box, 1 sphere, 2 capsule
  std::string material;
  std::array<float, 3> position{}, size{}, angles{};
};

struct CFmtTemplateRecord {
  uint32_t id = 0;
  uint8_t flag = 0;
  std::string name;
  std::vector<CFmtTemplatePart> parts;
  std::vector<CFmtTemplateTransform> transforms;  // resource and shadow kinds
  uint8_t bodyType = 0;                           // physic kind
  std::vector<CFmtTemplateShape> shapes;          // physic kind
};

struct CFmtTemplateGroup {
  uint8_t kind = 0;  // 0 resource, 1 animation, 2 effect, 3 physic, 4 shadow
  std::vector<CFmtTemplateRecord> records;
};

struct CFmtTemplatePackage {
  std::vector<CFmtTemplateGroup> groups;
};

class CFmtTemplatePackageWriter {
 public:
  // Counts above the format's (255 groups, 65535 records, 255 parts, names, transforms or shapes) are
  // cut to it.
  static std::vector<uint8_t> Write(const CFmtTemplatePackage& package);
  static bool Parse(const std::string& text, CFmtTemplatePackage& out, std::string& error);
};
