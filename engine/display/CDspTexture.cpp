// The texture handle objects and their kinds.
#include "engine/display/CDspTexture.h"

#include <cstdio>
#include <memory>

#include "code_shared/base/CBaseStream.h"
#include "engine/display/dx9/CDspFormatsDX9.h"
#include "platform/win32/WinFile.h"

namespace {
// Adds the manager's bias to the caller's level skip and stops at 0: skip 1 with bias -3 gives 0,
// not -2. Without a manager the bias counts as 0.
int WithBias(int levelSkip) {
  CDspTextures* textures = CDspTextures::Get();
  const int skip = levelSkip + (textures ? textures->GetLevelOfDetailBias() : 0);
  return skip < 0 ? 0 : skip;
}
}  // namespace

// Holds handle -1 yet does not report HasFailed; that bit is set by an Init call that ends without
// a handle.
CDspTexture::CDspTexture() = default;

// Failure is not thrown: without a manager the handle stays -1, and a negative handle sets the bit
// HasFailed reads. The description is filled only after a successful load, and the manager writes
// the name's coordinate transform straight into m_transform.
CDspTexture::CDspTexture(const char* name, uint32_t flags, int levelSkip, int type, int formatCode)
    : m_flags(flags) {
  CDspTextures* textures = CDspTextures::Get();
  if (textures &&
      textures->LoadFromFile(name, flags, &m_handle, WithBias(levelSkip), type, m_transform, formatCode))
    textures->GetInfo(m_handle, &m_description);
  m_handleCopy = m_handle;
  if (m_handle < 0) m_stateFlags |= 1;
}

CDspTexture::~CDspTexture() {
  // The manager is looked up afresh, because it may have been destroyed before this object; then
  // there is nothing left to release the handle to.
  if (m_handle >= 0)
    if (CDspTextures* textures = CDspTextures::Get()) textures->Release(m_handle);
}

bool CDspTexture::CopyTo(CDspTexture* target, int x, int y, int level) {
  CDspTextures* textures = CDspTextures::Get();
  return textures && target && textures->Copy(m_handle, target->m_handle, x, y, level);
}

// Creates a texture without content for the derived kinds, which pass the type and depth that set
// them apart. Those constructors drop the result, so their users must ask HasFailed.
bool CDspTexture::InitEmpty(int formatCode, uint32_t width, uint32_t height, uint32_t flags, int type,
                            uint32_t depth) {
  m_flags = flags;
  CDspTextures* textures = CDspTextures::Get();
  if (textures && textures->Create(formatCode, width, height, flags, &m_handle, type, depth))
    textures->GetInfo(m_handle, &m_description);
  m_handleCopy = m_handle;
  if (m_handle < 0) m_stateFlags |= 1;
  return m_handle >= 0;
}

bool CDspTexture::InitFromStream(CBaseStreamIn& stream, uint32_t flags, int levelSkip, int formatCode,
                                 bool sizePrefixed, uint32_t byteCount) {
  m_flags = flags;
  if (sizePrefixed) {
    // The prefix replaces the caller's byteCount, and is consumed from the stream even when there
    // is no manager to load the texture.
    byteCount = 0;
    stream >> byteCount;
  }
  CDspTextures* textures = CDspTextures::Get();
  if (textures &&
      textures->LoadFromStream(stream, byteCount, flags, &m_handle, WithBias(levelSkip), 0, formatCode))
    textures->GetInfo(m_handle, &m_description);
  m_handleCopy = m_handle;
  if (m_handle < 0) m_stateFlags |= 1;
  return m_handle >= 0;
}

bool CDspTexture::Lock(CDspTextureLock* lock, bool readOnly) {
  CDspTextures* textures = CDspTextures::Get();
  return textures && textures->Lock(m_handle, lock, readOnly);
}

void CDspTexture::Unlock() {
  if (CDspTextures* textures = CDspTextures::Get()) textures->Unlock(m_handle);
}

// The base constructor takes flags before levelSkip, the reverse of the order here; swapping the
// two integers would still compile.
CDspStdTexture::CDspStdTexture(const char* name, int levelSkip, uint32_t flags, int formatCode)
    : CDspTexture(name, flags, levelSkip, 0, formatCode) {}

CDspStdTexture::CDspStdTexture(CBaseStreamIn& stream, uint32_t flags, int levelSkip, int formatCode,
                               bool sizePrefixed, uint32_t byteCount) {
  InitFromStream(stream, flags, levelSkip, formatCode, sizePrefixed, byteCount);
}

CDspStdTexture::CDspStdTexture(uint32_t width, uint32_t height, int formatCode, uint32_t flags) {
  InitEmpty(formatCode, width, height, flags, 0, 1);
}

CDspRendertargetTexture::CDspRendertargetTexture(uint32_t width, uint32_t height, int formatCode,
                                                 bool generateMipmaps, bool renderSurface) {
  // Direct3D 9 accepts render targets in the default pool only, hence the two flags together.
  uint32_t flags = DspResourceFlag::kRenderTarget | DspResourceFlag::kDefaultPool;
  if (generateMipmaps) flags |= DspResourceFlag::kGenerateMipmaps;
  // A render surface becomes type 4, a surface instead of a texture, and is the one case that asks
  // for multisampling.
  if (renderSurface) flags |= DspResourceFlag::kMultisampled;
  InitEmpty(formatCode, width, height, flags, renderSurface ? 4 : 0, 1);
}

CDspDepthTexture::CDspDepthTexture(uint32_t width, uint32_t height) {
  // Type 1 is a depth texture; no format is named, so the choice is left to the manager.
  InitEmpty(kDspFormatNone, width, height, 0, 1, 1);
}

CDspVolumeTexture::CDspVolumeTexture(uint32_t width, uint32_t height, uint32_t depth, int formatCode,
                                     uint32_t flags) {
  // Type 2 is the one kind here whose depth can differ from 1.
  InitEmpty(formatCode, width, height, flags, 2, depth);
}

CDspStdCubeTexture::CDspStdCubeTexture(const char* name, int levelSkip, uint32_t flags, int formatCode)
    : CDspTexture(name, flags, levelSkip, 3, formatCode) {}

CDspDynamicTexture::CDspDynamicTexture(uint32_t width, uint32_t height, int formatCode) {
  InitEmpty(formatCode, width, height, DspResourceFlag::kDynamic, 0, 1);
}

namespace {
// Appends to a loose file.
class CFileOut : public CBaseStreamOut {
 public:
  // Takes over the file and closes it on destruction. A null file is accepted: writes do nothing
  // and Ok is false.
  explicit CFileOut(FILE* file) : m_file(file) {}
  ~CFileOut() override {
    if (m_file) std::fclose(m_file);
  }
  void Write(const void* buffer, uint32_t size) override {
    // The write stands before m_ok in the condition, so it still runs after an earlier failure,
    // while one short write keeps Ok false for good.
    if (m_file && size) m_ok = std::fwrite(buffer, 1, size, m_file) == size && m_ok;
  }
  void WriteSwapped(const void* value, uint32_t size) override { Write(value, size); }
  bool Ok() const { return m_file && m_ok; }

 private:
  FILE* m_file;
  bool m_ok = true;
};
}  // namespace

bool SaveTextureToFile(const char* fileName, CDspTexture* texture, int fileFormat) {
  CDspTextures* textures = CDspTextures::Get();
  // Checked before opening, since mode "wb" would already have emptied an existing file.
  if (!fileName || !texture || !textures) return false;
  CFileOut out(Win32::OpenFile(fileName, "wb"));
  if (!out.Ok()) return false;
  // Saves level 0 without a size prefix. Write returns nothing, so Ok is asked afterwards to catch
  // short writes.
  return textures->SaveToStream(texture->GetHandle(), fileFormat, out, false, kDspFormatNone, false, 0) &&
         out.Ok();
}
