// Search folders, path resolution and file access of the texture manager.
#include "engine/display/CDspTextures.h"

#include <cctype>
#include <cstdio>

#include "platform/win32/WinFile.h"

CDspTextures::CDspTextures() { s_instance = this; }

CDspTextures::~CDspTextures() {
  // Clears the pointer only if it is still this manager's, so destroying an older one leaves a
  // newer one registered.
  if (s_instance == this) s_instance = nullptr;
}

void CDspTextures::SetFileAccess(FileExistsFunction exists, ReadFileFunction read) {
  // Each function is replaced separately; null brings back the file system for that one.
  s_fileExists = exists;
  s_readFile = read;
}

bool CDspTextures::FileExists(const std::string& path) {
  if (s_fileExists) return s_fileExists(path);
  return Win32::FileExists(path);
}

bool CDspTextures::ReadFile(const std::string& path, std::vector<uint8_t>* bytes) {
  if (s_readFile) return s_readFile(path, bytes);
  FILE* file = Win32::OpenFile(path, "rb");
  if (!file) return false;
  bytes->clear();
  uint8_t chunk[65536];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0) {
    // Files above 0x7FFFFFFF bytes are refused, with bytes left partly filled. An empty file
    // succeeds with no bytes.
    if (bytes->size() + got > 0x7FFFFFFFu) {
      std::fclose(file);
      return false;
    }
    bytes->insert(bytes->end(), chunk, chunk + got);
  }
  std::fclose(file);
  return true;
}

void CDspTextures::SetSearchDirectory(const char* path, int index) {
  if (index < 0 || index > 15) return;
  std::string value = path ? path : "";
  // An empty path gets no backslash, so the slot stays empty and ResolvePath skips it.
  if (!value.empty() && value.back() != '\\') value += '\\';
  m_searchDirectories[index] = value;
}

bool CDspTextures::ResolvePath(const char* name, std::string* path) {
  std::string file = name ? name : "";
  // Folders in the name are dropped and the rest lowered: "Maps\Wall.TGA" is looked up as
  // "wall.tga".
  const size_t slash = file.find_last_of("\\/");
  if (slash != std::string::npos) file = file.substr(slash + 1);
  for (char& c : file) c = char(std::tolower(uint8_t(c)));
  if (file.empty()) return false;
  auto tryName = [&](const std::string& candidate) {
    if (!FileExists(candidate)) return false;
    if (path) *path = candidate;
    return true;
  };
  auto tryEverywhere = [&](const std::string& candidate) {
    if (tryName(candidate)) return true;
    for (const std::string& folder : m_searchDirectories)
      if (!folder.empty() && tryName(folder + candidate)) return true;
    return false;
  };
  if (file.find('.') != std::string::npos) return tryEverywhere(file);
  // The extension is the outer loop, so a .dds in the last search folder wins over a .jpg found
  // without a folder.
  for (const char* extension : {".dds", ".jpg", ".tga", ".bmp"})
    if (tryEverywhere(file + extension)) return true;
  return false;
}
