// Names from data that are put after a data folder: what stays below it and what does not.
#include <gtest/gtest.h>

#include <string>

#include "code_shared/fs/CFsRelativeName.h"

TEST(CFsRelativeName, OnlyNamesBelowTheFolderPass) {
  const struct {
    std::string name;
    bool safe;
  } cases[] = {
      {"crate.crf", true},
      {"meshes\\crate.crf", true},
      {"meshes/crate.crf", true},
      {"a..b.crf", true},
      {"...\\x.crf", true},
      {".\\x.crf", true},
      {"", false},
      {"..\\x.crf", false},
      {"../x.crf", false},
      {"a\\..\\..\\x.crf", false},
      {"a/..", false},
      {"..", false},
      {"c:\\x.crf", false},
      {"c:x.crf", false},
      {"x.crf:stream", false},
      {"\\x.crf", false},
      {"/x.crf", false},
      {std::string("x\0.crf", 6), false},
  };
  for (const auto& c : cases) EXPECT_EQ(CFsRelativeName::IsSafe(c.name), c.safe) << c.name;
}
