// The texture manager of the display: every texture and surface of the program, loaded by name through the
// file system with search folders, shared by key with reference counts, or created empty; handed out as
// integer handles.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CBaseStreamIn;
class CBaseStreamOut;

// Seven values describing a texture.
struct CDspTextureDescription {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t depth = 0;
  uint32_t byteSize = 0;
  uint32_t levelCount = 0;
  uint32_t formatCode = 26;
  uint32_t type = 0;  // 0 texture, 1 depth texture, 2 volume, 3 cube, 4 surface
};

struct CDspTextureLock {
  int formatCode = 26;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t pitch = 0;
  uint32_t depth = 0;
  uint32_t slicePitch = 0;
  uint8_t* bits = nullptr;
};

struct CDspTextureListEntry {
  CDspTextureDescription description;
  std::string name;
};

class CDspTextures {
 public:
  virtual bool AcquireInfo(int handle, CDspTextureDescription* description) = 0;
  virtual bool IsPlaceholder(int handle) = 0;
  virtual bool IsOpaque(int) { return false; }
  virtual void Release(int handle) = 0;
  virtual bool Lock(int handle, CDspTextureLock* lock, bool readOnly) = 0;
  virtual void Unlock(int handle) = 0;
  virtual bool Copy(int source, int target, int x, int y, int sourceLevel) = 0;
  virtual bool CopySurface(int source, int target) = 0;
  virtual void ReservedOperationA(int, int) {}
  virtual void SetRenderTarget(int handle, int index) = 0;
  virtual void ReservedOperationB(int, int) {}
  virtual void SetTexture(int stage, int handle) = 0;
  // fileFormat: 0 BMP, 1 JPG, 2 TGA, 3 PNG, 4 PPM, 5 DDS, 6 DIB, 7 HDR, 8 PFM.
  virtual bool SaveToStream(int handle, int fileFormat, CBaseStreamOut& out, bool sizePrefix, int formatCode,
                            bool wholeTexture, int level) = 0;
  virtual bool GetInfo(int handle, CDspTextureDescription* description) = 0;
  virtual bool GetName(int handle, std::string* name) = 0;
  virtual int GetCount() = 0;
  virtual void ListTextures(std::vector<CDspTextureListEntry>* list) = 0;
  // type 5 takes the file's kind; formatCode 26 the file's format. transform: (scale u, v, offset u, v).
  virtual bool LoadFromFile(const char* name, uint32_t flags, int* handle, int levelSkip, int type,
                            float* transform, int formatCode) = 0;
  virtual bool LoadFromStream(CBaseStreamIn& stream, uint32_t byteCount, uint32_t flags, int* handle,
                              int levelSkip, int type, int formatCode) = 0;
  virtual bool Create(int formatCode, uint32_t width, uint32_t height, uint32_t flags, int* handle, int type,
                      uint32_t depth) = 0;
  virtual ~CDspTextures();

  // path gets a trailing backslash; index 0..15.
  void SetSearchDirectory(const char* path, int index);
  const std::string& GetSearchDirectory(int index) const { return m_searchDirectories[index & 15]; }
  // The file a texture name stands for: the name as given, then under the search folders; without an
  // extension ".dds", ".jpg", ".tga", ".bmp" are tried. False when nothing exists.
  bool ResolvePath(const char* name, std::string* path);

  int GetLevelOfDetailBias() const { return m_levelOfDetailBias; }
  void SetLevelOfDetailBias(int bias) { m_levelOfDetailBias = bias; }
  bool GetQuietOutOfMemory() const { return m_quietOutOfMemory; }
  void SetQuietOutOfMemory(bool quiet) { m_quietOutOfMemory = quiet; }

  static CDspTextures* Get() { return s_instance; }

  // How the manager asks whether a file exists and reads it; the file system when not replaced.
  using FileExistsFunction = bool (*)(const std::string& path);
  using ReadFileFunction = bool (*)(const std::string& path, std::vector<uint8_t>* bytes);
  static void SetFileAccess(FileExistsFunction exists, ReadFileFunction read);

 protected:
  CDspTextures();
  static bool FileExists(const std::string& path);
  static bool ReadFile(const std::string& path, std::vector<uint8_t>* bytes);

  std::string m_searchDirectories[16];
  int m_levelOfDetailBias = 0;
  bool m_quietOutOfMemory = false;

  static inline CDspTextures* s_instance = nullptr;
  static inline FileExistsFunction s_fileExists = nullptr;
  static inline ReadFileFunction s_readFile = nullptr;
};
