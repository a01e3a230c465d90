// Splits a path into drive, directory, name and extension the way the data's Windows-form names are
// written ('\' separators; '/' is turned into '\').
#pragma once

#include <string>

class CBasePath {
 public:
  explicit CBasePath(const std::string& path);
  ~CBasePath() = default;

  const std::string& GetFullPath() const { return m_fullPath; }
  const std::string& GetDrive() const { return m_drive; }
  const std::string& GetDirectory() const { return m_directory; }
  const std::string& GetName() const { return m_name; }
  // The extension with its dot; empty for a folder.
  const std::string& GetExtension() const { return m_extension; }
  // Full path = drive + directory + name + extension.
  void Rebuild();

 private:
  std::string m_fullPath;
  std::string m_drive;
  std::string m_directory;
  std::string m_name;
  std::string m_extension;
};
