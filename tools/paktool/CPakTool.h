// The operations of paktool: pack a folder into an archive, list an archive, extract one into a folder.
#pragma once

#include <ostream>
#include <string>

class CPakTool {
 public:
  // Every regular file under folder, named by its path relative to folder. False when the folder cannot
  // be read or the archive cannot be written. With checksums every entry records its data's CRC-32.
  static bool Create(const std::string& archive, const std::string& folder, bool bigEndian, std::ostream& err,
                     bool checksums = false);
  // One line per file: its archive name (folder + name) and its size, sorted by name.
  static bool List(const std::string& archive, std::ostream& out, std::ostream& err);
  // Writes every file under folder. Names that would leave the folder are refused.
  static bool Extract(const std::string& archive, const std::string& folder, std::ostream& err);
  // Runs a command line: create <archive> <folder> [--big-endian] [--checksums] | list <archive> |
  // extract <archive> <folder>. Answers the process exit code.
  static int Run(int argc, const char* const* argv, std::ostream& out, std::ostream& err);
};
