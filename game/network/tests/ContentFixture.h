// A temporary data folder, made the working folder for the test (loose files are found there), with
// writers for content fixtures: plain and enciphered paks (the latter checksummed) and descriptors, all
// under a test key.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "tools/formats/CFmtContainerWriter.h"
#include "tools/formats/CFmtPakWriter.h"

inline constexpr char kContentTestKey[] = "Test-Key-0123456";

class ContentFolder {
 public:
  ContentFolder() {
    char pattern[] = "/tmp/ef_content_XXXXXX";
    if (::mkdtemp(pattern)) m_root = pattern;
    m_previous = std::filesystem::current_path();
    std::filesystem::current_path(m_root);
  }
  ~ContentFolder() {
    std::filesystem::current_path(m_previous);
    std::error_code ec;
    std::filesystem::remove_all(m_root, ec);
  }
  // The folder as the content items take it, with its trailing separator.
  std::string Folder() const { return m_root + "/"; }
  const std::string& Root() const { return m_root; }

  void Write(const std::string& name, const std::string& bytes) const {
    const std::filesystem::path path = std::filesystem::path(m_root) / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // files: archive path -> data.
  static std::string Pak(const std::map<std::string, std::string>& files, bool checksums) {
    CFmtPakWriter writer;
    for (const auto& [path, data] : files) writer.AddFile(path, data);
    return writer.Write(false, checksums);
  }
  static std::string Seal(const std::string& plain) {
    return CFmtContainerWriter::Write(kContentTestKey, plain);
  }
  void WritePlainPak(const std::string& name, const std::map<std::string, std::string>& files) const {
    Write(name, Pak(files, false));
  }
  void WriteSealedPak(const std::string& name, const std::map<std::string, std::string>& files,
                      bool checksums = true) const {
    Write(name, Seal(Pak(files, checksums)));
  }

 private:
  std::string m_root;
  std::filesystem::path m_previous;
};

inline const uint8_t* ContentTestKey() { return reinterpret_cast<const uint8_t*>(kContentTestKey); }
