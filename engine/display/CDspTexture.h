// The handle object the program holds for one texture: the handle, its description and its texture-
// coordinate transform; the texture is released when the object dies. The kinds differ only in how they
// are made.
#pragma once

#include <cstdint>

#include "engine/display/CDspTextures.h"

class CDspTexture {
 public:
  // Loaded from a file by name (type 0 texture, 3 cube, 5 the file's kind).
  CDspTexture(const char* name, uint32_t flags, int levelSkip, int type, int formatCode);
  CDspTexture();
  virtual ~CDspTexture();
  // Each object releases its own handle when it dies; a copy would release it a second time.
  CDspTexture(const CDspTexture&) = delete;
  CDspTexture& operator=(const CDspTexture&) = delete;
  virtual bool CopyTo(CDspTexture* target, int x, int y, int level);

  bool InitEmpty(int formatCode, uint32_t width, uint32_t height, uint32_t flags, int type, uint32_t depth);
  // With sizePrefixed a u32 byte count is read first.
  bool InitFromStream(CBaseStreamIn& stream, uint32_t flags, int levelSkip, int formatCode, bool sizePrefixed,
                      uint32_t byteCount);
  bool Lock(CDspTextureLock* lock, bool readOnly);
  void Unlock();

  int GetHandle() const { return m_handle; }
  const CDspTextureDescription& GetDescription() const { return m_description; }
  const float* GetTransform() const { return m_transform; }
  bool HasFailed() const { return (m_stateFlags & 1) != 0; }
  uint32_t GetFlags() const { return m_flags; }
  // The materials keep what they learnt of the texture here (the opacity test's two bits).
  void SetFlags(uint32_t flags) { m_flags = flags; }

 protected:
  int m_handle = -1;
  int m_handleCopy = -1;
  CDspTextureDescription m_description;
  float m_transform[4] = {1.0f, 1.0f, 0.0f, 0.0f};
  uint32_t m_flags = 0;
  uint32_t m_stateFlags = 0;
};

class CDspStdTexture : public CDspTexture {
 public:
  CDspStdTexture(const char* name, int levelSkip, uint32_t flags, int formatCode);
  CDspStdTexture(CBaseStreamIn& stream, uint32_t flags, int levelSkip, int formatCode, bool sizePrefixed,
                 uint32_t byteCount);
  CDspStdTexture(uint32_t width, uint32_t height, int formatCode, uint32_t flags);
};

class CDspRendertargetTexture : public CDspTexture {
 public:
  CDspRendertargetTexture(uint32_t width, uint32_t height, int formatCode, bool generateMipmaps,
                          bool renderSurface);
};

class CDspDepthTexture : public CDspTexture {
 public:
  CDspDepthTexture(uint32_t width, uint32_t height);
};

class CDspVolumeTexture : public CDspTexture {
 public:
  CDspVolumeTexture(uint32_t width, uint32_t height, uint32_t depth, int formatCode, uint32_t flags);
};

class CDspStdCubeTexture : public CDspTexture {
 public:
  CDspStdCubeTexture(const char* name, int levelSkip, uint32_t flags, int formatCode);
};

class CDspDynamicTexture : public CDspTexture {
 public:
  CDspDynamicTexture(uint32_t width, uint32_t height, int formatCode);
};

// Saves the top surface of a texture to a file (fileFormat as CDspTextures::SaveToStream).
bool SaveTextureToFile(const char* fileName, CDspTexture* texture, int fileFormat);
