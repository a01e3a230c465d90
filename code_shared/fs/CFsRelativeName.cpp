/*
 * IsSafe walks a name once, treating both slashes as separators, and stops at the first character
 * or component that is not allowed.
 */
#include "code_shared/fs/CFsRelativeName.h"

bool CFsRelativeName::IsSafe(const std::string& name) {
  if (name.empty() || name[0] == '\\' || name[0] == '/') return false;
  size_t start = 0;
  for (size_t i = 0; i <= name.size(); ++i) {
    // Position size() counts as a slash, so the last component is tested too: "a\.." ends at i = 4
    // with start = 2.
    const char c = i < name.size() ? name[i] : '\\';
    if (c == ':' || c == '\0') return false;
    if (c != '\\' && c != '/') continue;
    if (i - start == 2 && name[start] == '.' && name[start + 1] == '.') return false;
    start = i + 1;
  }
  return true;
}
