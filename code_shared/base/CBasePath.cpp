/*
 * Takes a path apart from the front: first the drive, then the directory up to the last backslash,
 * then the name and extension. "C:/data/a.tga" gives "C:", "\data\", "a" and ".tga".
 */
#include "code_shared/base/CBasePath.h"

#include "code_shared/base/CBaseString.h"

CBasePath::CBasePath(const std::string& path) : m_fullPath(path) {
  ToBackslashes(m_fullPath);
  std::string rest = m_fullPath;
  if (rest.size() >= 2 && rest[1] == ':') {
    m_drive = rest.substr(0, 2);
    rest.erase(0, 2);
  }
  std::string directory, name, extension;
  const size_t slash = rest.find_last_of('\\');
  if (slash != std::string::npos) {
    directory = rest.substr(0, slash + 1);
    rest.erase(0, slash + 1);
  }
  // The directory is already cut off, so a dot in a folder name does not count; "a.b.tga" gives
  // "a.b" and ".tga".
  const size_t dot = rest.find_last_of('.');
  if (dot != std::string::npos) {
    name = rest.substr(0, dot);
    extension = rest.substr(dot);
  } else {
    name = rest;
  }
  if (extension.empty()) {
    // Without an extension the path names a folder.
    m_directory = directory + "\\" + name;
  } else {
    m_directory = directory;
    m_name = name;
    m_extension = extension;
  }
}

void CBasePath::Rebuild() { m_fullPath = m_drive + m_directory + m_name + m_extension; }
