// Linked into every test program: the user's settings and documents folders are the build tree's, so no
// test reads or writes the developer's own (~/.config, ~/.local/share). Set before any test runs.
#include <cstdlib>
#include <string>

#include "cmake/EfPaths.h"

namespace {

struct EfTestHome {
  EfTestHome() {
    const std::string home = EfPaths::Build("test-home");
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
  }
} g_efTestHome;

}  // namespace
