// The paths a test program finds when it runs: the build tree it lies in, the checkout that tree was
// configured from (or the one EF_SOURCE_DIR names), and the path macros CMake defines relative to them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "cmake/EfPaths.h"

namespace fs = std::filesystem;

namespace {

bool Below(const fs::path& inner, const fs::path& outer) {
  const fs::path rest = fs::weakly_canonical(inner).lexically_relative(fs::weakly_canonical(outer));
  return !rest.empty() && *rest.begin() != "..";
}

}  // namespace

// Run with EF_SOURCE_DIR unset: the checkout is found from the build tree.
TEST(EfPathsFoundTest, TheBuildTreeHoldsTheProgramAndItsCache) {
  const fs::path build = EfPaths::BuildRoot();
  EXPECT_TRUE(fs::is_regular_file(build / "CMakeCache.txt")) << build;
  EXPECT_TRUE(Below(fs::read_symlink("/proc/self/exe"), build)) << build;
  // The test programs' settings folder is the build tree's.
  ASSERT_NE(std::getenv("XDG_CONFIG_HOME"), nullptr);
  EXPECT_EQ(fs::path(std::getenv("XDG_CONFIG_HOME")), fs::path(EfPaths::Build("test-home")) / "config");
}

TEST(EfPathsFoundTest, TheCheckoutIsTheOneTheBuildTreeWasConfiguredFrom) {
  ASSERT_EQ(std::getenv("EF_SOURCE_DIR"), nullptr);
  const fs::path root = EfPaths::SourceRoot();
  EXPECT_TRUE(fs::is_regular_file(root / "cmake" / "EfPaths.h")) << root;
  EXPECT_STREQ(EfPaths::Source(""), EfPaths::SourceRoot());
  EXPECT_STREQ(EfPaths::Source("."), EfPaths::SourceRoot());
  EXPECT_EQ(fs::path(EfPaths::Source("sample/scripts")), root / "sample" / "scripts");
}

TEST(EfPathsFoundTest, TheDefinedPathsNameTheirFiles) {
  EXPECT_EQ(fs::weakly_canonical(EF_PATHS_TEST_PROGRAM),
            fs::weakly_canonical(fs::read_symlink("/proc/self/exe")));
  EXPECT_TRUE(fs::is_directory(EF_PATHS_TEST_SAMPLE)) << EF_PATHS_TEST_SAMPLE;
  // The text stays put for the program's life, whatever else is asked for after it.
  const char* first = EF_PATHS_TEST_SAMPLE;
  for (int i = 0; i < 100; ++i) EfPaths::Build(std::to_string(i).c_str());
  EXPECT_EQ(std::string(first), std::string(EfPaths::SourceRoot()) + "/sample");
}

// Run with EF_SOURCE_DIR set to a folder of its own: the variable names the checkout.
TEST(EfPathsGivenTest, TheVariableNamesTheCheckout) {
  ASSERT_NE(std::getenv("EF_SOURCE_DIR"), nullptr);
  EXPECT_STREQ(EfPaths::SourceRoot(), std::getenv("EF_SOURCE_DIR"));
  EXPECT_EQ(std::string(EF_PATHS_TEST_SAMPLE), std::string(std::getenv("EF_SOURCE_DIR")) + "/sample");
}
