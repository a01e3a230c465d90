// Writer of ragdoll binding files (".bom"): the weight tables, then the bind poses. Every entry and item
// carries its own version, so files of any version mix can be made, in either byte order.
//
// Source form, one record a line ('#' starts a comment; bracketed fields are optional):
//   map <version>
//   bone <name> <parent> [version V] [flag F] [values a b c]
//     item body <index> weight <w> [version V] [spare S]        (belongs to the last bone)
//   body [version V] [flag F] [value N] [values a b]
//     item bone <index> [weight W] [version V] [spare a b]      (belongs to the last body)
//   binds <version> [count N]
//   bind <key> [version V] position x y z [rotation r00 r01 ... r22]
//     pair <first> <second> [version V]                         (belongs to the last bind)
// Bone names and parents are not stored in the file; they describe the skeleton the file was made for.
#pragma once

#include <cfloat>
#include <cstdint>
#include <string>
#include <vector>

struct CFmtBomBoneItem {
  uint32_t version = 1;
  int32_t body = -1;
  float weight = 1;
  uint32_t spare = 0;
};

struct CFmtBomBone {
  std::string name;
  int32_t parent = -1;
  uint32_t version = 1;
  std::vector<CFmtBomBoneItem> items;
  uint8_t flag = 0;
  float values[3] = {0, 0, 1};
};

struct CFmtBomBodyItem {
  uint32_t version = 2;  // 1 stores no weight
  int32_t bone = -1;
  float spare[2] = {0, 0};
  float weight = 1;
};

struct CFmtBomBody {
  uint32_t version = 3;  // 2 and later store value, 3 and later the two values
  uint8_t flag = 0;
  int32_t value = -1;
  float values[2] = {FLT_MAX, 0};
  std::vector<CFmtBomBodyItem> items;
};

struct CFmtBomPair {
  uint32_t version = 1;
  int32_t first = 0;
  int32_t second = 0;
};

struct CFmtBomBind {
  int32_t key = 0;
  uint32_t version = 1;
  float position[3] = {0, 0, 0};
  float rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // rows
  std::vector<CFmtBomPair> pairs;
};

struct CFmtRagdollBinding {
  uint32_t mapVersion = 1;
  std::vector<CFmtBomBone> bones;
  std::vector<CFmtBomBody> bodies;
  uint32_t bindVersion = 1;
  int64_t bindCount = -1;  // the stored entry count; -1 stores the number of binds
  std::vector<CFmtBomBind> binds;
};

class CFmtRagdollBindingWriter {
 public:
  // swap: every value byte-reversed, as a stream with the byte-order flag reads them.
  static std::vector<uint8_t> Write(const CFmtRagdollBinding& binding, bool swap);
  // False with a message naming the line when the source cannot be read.
  static bool Parse(const std::string& source, CFmtRagdollBinding& out, std::string& error);
};
