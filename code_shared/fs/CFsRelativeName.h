// The check for file names that come from data and are put after a data folder: such a name must stay
// below the folder.
#pragma once

#include <string>

class CFsRelativeName {
 public:
  // False for an empty name, an absolute path ("\x", "/x"), a drive or stream colon ("c:x"), a ".."
  // component (either slash separates) or an embedded zero byte.
  static bool IsSafe(const std::string& name);
};
