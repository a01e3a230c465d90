// Builds a pak archive in memory: folders and files in the archive's directory, then the file data.
#pragma once

#include <cstdint>
#include <map>
#include <string>

class CFmtPakWriter {
 public:
  // path: a Windows-form or '/' name such as "Data\Levels\A.lvl"; stored lower-cased with '\'.
  // A second file of the same name replaces the first.
  void AddFile(const std::string& path, const std::string& data);
  // A folder without files.
  void AddFolder(const std::string& folder);
  // The archive; big-endian ones start with "PKBE". With checksums, each file's entry records the CRC-32
  // of its data (started at 0, never inverted) in the word after its size and offset, as content paks
  // carry them.
  std::string Write(bool bigEndian, bool checksums = false) const;

  // Splits a path into the stored folder key ('\', '\data\levels\') and the lower-case file name.
  static void SplitPath(const std::string& path, std::string& folder, std::string& name);

 private:
  std::map<std::string, std::map<std::string, std::string>> m_folders;
};
