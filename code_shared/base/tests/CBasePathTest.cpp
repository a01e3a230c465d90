/*
 * Splits paths into drive, directory, name and extension by a table of cases, then puts one back
 * together. Forward slashes come back as backslashes, and the extension starts at the last dot, so
 * a.tar.gz gives a.tar and .gz.
 */
#include "code_shared/base/CBasePath.h"

#include <gtest/gtest.h>

namespace {

TEST(CBasePathTest, Splits) {
  struct Case {
    std::string path, full, drive, directory, name, extension;
  } cases[] = {
      {"textures/ground/grass.dds", "textures\\ground\\grass.dds", "", "textures\\ground\\", "grass", ".dds"},
      {"data/levels", "data\\levels", "", "data\\\\levels", "", ""},
      {"c:\\x\\a.tar.gz", "c:\\x\\a.tar.gz", "c:", "\\x\\", "a.tar", ".gz"},
      {"a.txt", "a.txt", "", "", "a", ".txt"},
      {"", "", "", "\\", "", ""},
  };
  for (const Case& c : cases) {
    CBasePath p(c.path);
    EXPECT_EQ(p.GetFullPath(), c.full) << c.path;
    EXPECT_EQ(p.GetDrive(), c.drive) << c.path;
    EXPECT_EQ(p.GetDirectory(), c.directory) << c.path;
    EXPECT_EQ(p.GetName(), c.name) << c.path;
    EXPECT_EQ(p.GetExtension(), c.extension) << c.path;
  }
  // Rebuild joins the split parts again, and the result must equal the normalized path, with no
  // separator lost or doubled.
  CBasePath p("textures/grass.dds");
  p.Rebuild();
  EXPECT_EQ(p.GetFullPath(), "textures\\grass.dds");
}

}  // namespace
