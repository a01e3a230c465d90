/*
 * Collects files in sorted maps under normalised folder keys, then writes header, directory and
 * data in one pass each. The directory size is computed first because every file entry holds the
 * absolute offset of its data. The loops in Write must walk the maps in the same order, or offsets
 * and data no longer match.
 */
#include "tools/formats/CFmtPakWriter.h"

#include "code_shared/base/CBaseChecksum32.h"
#include "code_shared/base/CBaseString.h"
#include "tools/formats/CFmtBytes.h"

namespace {
// Magic 4, version 4, data start 8, folder count 4 and a zero word 4.
constexpr uint32_t kHeaderSize = 24;
constexpr uint32_t kVersion = 1;

// Gives each folder one spelling, with a backslash at both ends and no doubled ones:
// "Data//Levels" becomes "\data\levels\", and an empty name becomes "\".
std::string FolderKey(std::string folder) {
  ToBackslashes(folder);
  ToLower(folder);
  if (folder.empty() || folder.front() != '\\') folder.insert(folder.begin(), '\\');
  if (folder.back() != '\\') folder += '\\';
  for (size_t p; (p = folder.find("\\\\")) != std::string::npos;) folder.erase(p, 1);
  return folder;
}
}  // namespace

void CFmtPakWriter::SplitPath(const std::string& path, std::string& folder, std::string& name) {
  std::string p = path;
  ToBackslashes(p);
  ToLower(p);
  const size_t slash = p.find_last_of('\\');
  if (slash == std::string::npos) {
    folder.assign(1, '\\');
    name = p;
  } else {
    folder = FolderKey(p.substr(0, slash + 1));
    name = p.substr(slash + 1);
  }
}

void CFmtPakWriter::AddFile(const std::string& path, const std::string& data) {
  std::string folder, name;
  SplitPath(path, folder, name);
  m_folders[folder][name] = data;
}

void CFmtPakWriter::AddFolder(const std::string& folder) { m_folders[FolderKey(folder)]; }

std::string CFmtPakWriter::Write(bool bigEndian, bool checksums) const {
  // Directory block first, to learn where the data starts.
  uint64_t directoryEnd = kHeaderSize;
  for (const auto& [folder, files] : m_folders) {
    // These sizes must equal what the directory loop below writes, terminating zeros included. One
    // file "a" in the root folder gives 24 + 18 + 30 = 72, the offset of its data.
    directoryEnd += 16 + folder.size() + 1;
    for (const auto& [name, data] : files) directoryEnd += 28 + name.size() + 1;
  }

  CFmtBytes out(bigEndian);
  if (bigEndian) {
    out.Raw("PKBE", 4);
  } else {
    out.Raw("PKLE", 4);
  }
  out.U32(kVersion);
  out.U64(directoryEnd);
  out.U32(static_cast<uint32_t>(m_folders.size()));
  out.U32(0);

  uint64_t offset = directoryEnd;
  for (const auto& [folder, files] : m_folders) {
    out.U32(0);
    out.U32(static_cast<uint32_t>(folder.size() + 1));
    out.U32(static_cast<uint32_t>(files.size()));
    out.U32(0);
    out.Raw(folder.c_str(), folder.size() + 1);
    for (const auto& [name, data] : files) {
      out.U32(static_cast<uint32_t>(name.size() + 1));
      out.U64(data.size());
      out.U64(offset);
      out.U32(checksums ? CBaseChecksum32::Update(0, data.data(), data.size()) : 0);
      out.U32(0);
      out.Raw(name.c_str(), name.size() + 1);
      offset += data.size();
    }
  }
  for (const auto& [folder, files] : m_folders) {
    for (const auto& [name, data] : files) out.Raw(data);
  }
  return std::move(out.Bytes());
}
