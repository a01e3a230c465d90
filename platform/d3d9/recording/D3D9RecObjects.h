// The objects of the recording device: reference counting, memory images, buffers, shaders,
// declarations and queries. Internal to the stand-in.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "platform/d3d9/recording/D3D9Recording.h"

namespace D3D9Rec {

class CRecDevice;

// Reference counting in the COM manner: an object starts with one reference, which belongs to
// whoever created it, and deletes itself when the last is released. The protected destructor keeps
// outside code from deleting it directly.
template <class I>
class CRecObject : public I {
 public:
  uint32_t AddRef() override { return ++m_refs; }
  uint32_t Release() override {
    // Copied to a local because the members are gone once delete this has run.
    const uint32_t left = --m_refs;
    if (left == 0) delete this;
    return left;
  }

 protected:
  ~CRecObject() override = default;
  uint32_t m_refs = 1;
};

// Objects made by a device. Default-pool ones are counted (a reset needs them gone). They hold no reference
// on the device: a device that dies first is simply forgotten.
void MarkDeviceAlive(const CRecDevice* device, bool alive);
// A base beside CRecObject for the concrete classes below. Its destructor runs after theirs, so
// Device() still works while they tell the device to forget them.
class CRecDeviceChild {
 public:
  CRecDeviceChild(CRecDevice* device, D3DPOOL pool, bool counted);
  virtual ~CRecDeviceChild();
  CRecDevice* Device() const;  // null once the device is gone

 private:
  CRecDevice* m_device;
  bool m_counted;
};

// Lets ImageOf find the image behind a surface or any kind of texture with one dynamic_cast.
class CRecImageHolder {
 public:
  virtual ~CRecImageHolder() = default;
  virtual Image* GetImage() = 0;
};

// Allocates the planes of an image; false when the sizes or the format cannot be stored.
bool AllocateImage(Image* image, UINT width, UINT height, UINT depth, UINT levels, UINT faces);

// Exactly one of m_own and m_owner is set: either the surface holds its image itself, or it holds
// a reference on the texture that does. m_image is the pointer used in both cases.
class CRecSurface : public CRecObject<IDirect3DSurface9>, public CRecImageHolder, public CRecDeviceChild {
 public:
  // A surface of its own (render target, depth-stencil, plain) or a level of a texture (owner set).
  CRecSurface(CRecDevice* device, std::unique_ptr<Image> own, bool counted, bool lockable);
  CRecSurface(CRecDevice* device, IUnknownD3D* owner, Image* image, UINT face, UINT level);
  ~CRecSurface() override;
  D3DRESOURCETYPE GetType() const override { return D3DRTYPE_SURFACE; }
  HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
  HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect() override;
  Image* GetImage() override { return m_image; }
  UINT Face() const { return m_face; }
  UINT Level() const { return m_level; }
  // Unchecked: face and level were tested by the texture that made the surface, or are 0 for a
  // surface of its own.
  Image::Level& Plane() { return m_image->At(m_face, m_level); }

 private:
  IUnknownD3D* m_owner = nullptr;
  std::unique_ptr<Image> m_own;
  Image* m_image;
  UINT m_face = 0, m_level = 0;
  bool m_lockable = true;
};

// Locking and unlocking one plane of an image, shared by textures and surfaces.
HRESULT LockPlane(CRecDevice* device, Image* image, UINT face, UINT level, D3DLOCKED_RECT* locked,
                  const RECT* rect, DWORD flags);
HRESULT UnlockPlane(Image* image, UINT face, UINT level);

class CRecTexture : public CRecObject<IDirect3DTexture9>, public CRecImageHolder, public CRecDeviceChild {
 public:
  CRecTexture(CRecDevice* device, std::unique_ptr<Image> image);
  ~CRecTexture() override;
  D3DRESOURCETYPE GetType() const override { return D3DRTYPE_TEXTURE; }
  DWORD GetLevelCount() override { return m_image->levels; }
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
  HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override;
  HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect(UINT level) override;
  Image* GetImage() override { return m_image.get(); }

 private:
  // Level surfaces point straight at this image and hold a reference on the texture, so it must
  // not be replaced while the texture lives.
  std::unique_ptr<Image> m_image;
};

class CRecCubeTexture : public CRecObject<IDirect3DCubeTexture9>,
                        public CRecImageHolder,
                        public CRecDeviceChild {
 public:
  CRecCubeTexture(CRecDevice* device, std::unique_ptr<Image> image);
  ~CRecCubeTexture() override;
  D3DRESOURCETYPE GetType() const override { return D3DRTYPE_CUBETEXTURE; }
  DWORD GetLevelCount() override { return m_image->levels; }
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
  HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface9** surface) override;
  HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                   DWORD flags) override;
  HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level) override;
  Image* GetImage() override { return m_image.get(); }

 private:
  std::unique_ptr<Image> m_image;
};

class CRecVolumeTexture : public CRecObject<IDirect3DVolumeTexture9>,
                          public CRecImageHolder,
                          public CRecDeviceChild {
 public:
  CRecVolumeTexture(CRecDevice* device, std::unique_ptr<Image> image);
  ~CRecVolumeTexture() override;
  D3DRESOURCETYPE GetType() const override { return D3DRTYPE_VOLUMETEXTURE; }
  DWORD GetLevelCount() override { return m_image->levels; }
  HRESULT GetLevelDesc(UINT level, D3DVOLUME_DESC* desc) override;
  HRESULT LockBox(UINT level, D3DLOCKED_BOX* locked, const D3DBOX* box, DWORD flags) override;
  HRESULT UnlockBox(UINT level) override;
  Image* GetImage() override { return m_image.get(); }

 private:
  std::unique_ptr<Image> m_image;
};

// Bytes of a vertex or index buffer.
struct BufferData {
  // Lock hands out a pointer into this vector, so it must not be resized while locked is set.
  std::vector<uint8_t> bytes;
  DWORD usage = 0;
  D3DPOOL pool = D3DPOOL_MANAGED;
  D3DFORMAT format = D3DFMT_UNKNOWN;
  bool locked = false;
  bool readOnly = false;
  uint32_t version = 1;
  // The bytes written since the GL face last uploaded (begin == end: none).
  size_t dirtyBegin = 0, dirtyEnd = 0;
  size_t lockOffset = 0, lockSize = 0;
  void* rendererData = nullptr;
};

class CRecBufferHolder {
 public:
  virtual ~CRecBufferHolder() = default;
  virtual BufferData& Data() = 0;
};

template <class I>
class CRecBuffer : public CRecObject<I>, public CRecBufferHolder, public CRecDeviceChild {
 public:
  CRecBuffer(CRecDevice* device, BufferData data, D3DRESOURCETYPE type)
      : CRecDeviceChild(device, data.pool, true), m_data(std::move(data)), m_type(type) {}
  ~CRecBuffer() override;
  D3DRESOURCETYPE GetType() const override { return m_type; }
  // One lock at a time covers the whole buffer, whatever its range, and a refused lock leaves a
  // null pointer in out.
  HRESULT Lock(UINT offset, UINT size, void** out, DWORD flags) override {
    if (out) *out = nullptr;
    if (!out || m_data.locked) return D3DERR_INVALIDCALL;
    const size_t length = m_data.bytes.size();
    // Has to come before length - offset, which would wrap around for an offset past the end.
    // Comparing size with that remainder also avoids overflow in offset + size. In a buffer of 100
    // bytes, offset 40 with size 0 locks 60 bytes, and size 61 is refused.
    if (offset > length) return D3DERR_INVALIDCALL;
    if (size == 0) size = UINT(length - offset);
    if (size > length - offset) return D3DERR_INVALIDCALL;
    m_data.locked = true;
    m_data.readOnly = (flags & D3DLOCK_READONLY) != 0;
    m_data.lockOffset = offset;
    m_data.lockSize = size;
    *out = m_data.bytes.data() + offset;
    return D3D_OK;
  }
  HRESULT Unlock() override {
    if (!m_data.locked) return D3DERR_INVALIDCALL;
    m_data.locked = false;
    // A read-only lock leaves the version and the dirty range alone, so it marks nothing for
    // upload.
    if (!m_data.readOnly) {
      ++m_data.version;
      const size_t end = m_data.lockOffset + m_data.lockSize;
      // An empty dirty range takes over the locked one; otherwise the two are joined into one span
      // that covers any gap as well. Dirty bytes 0 to 16 joined with a lock of 64 to 80 give 0 to
      // 80.
      if (m_data.dirtyBegin == m_data.dirtyEnd) {
        m_data.dirtyBegin = m_data.lockOffset;
        m_data.dirtyEnd = end;
      } else {
        m_data.dirtyBegin = m_data.dirtyBegin < m_data.lockOffset ? m_data.dirtyBegin : m_data.lockOffset;
        m_data.dirtyEnd = m_data.dirtyEnd > end ? m_data.dirtyEnd : end;
      }
    }
    return D3D_OK;
  }
  BufferData& Data() override { return m_data; }

 protected:
  BufferData m_data;
  D3DRESOURCETYPE m_type;
};

class CRecVertexBuffer : public CRecBuffer<IDirect3DVertexBuffer9> {
 public:
  using CRecBuffer::CRecBuffer;
  HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;
};
class CRecIndexBuffer : public CRecBuffer<IDirect3DIndexBuffer9> {
 public:
  using CRecBuffer::CRecBuffer;
  HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;
};

// Not a template, so that one dynamic_cast reaches the tokens and text of vertex and pixel shaders
// alike.
class CRecShaderHolder {
 public:
  virtual ~CRecShaderHolder() = default;
  std::vector<DWORD> tokens;
  std::string glsl;
  bool pixel = false;
};

template <class I>
class CRecShader : public CRecObject<I>, public CRecShaderHolder, public CRecDeviceChild {
 public:
  // Leaves tokens and glsl empty, to be filled in afterwards, and stays out of the default-pool
  // count.
  explicit CRecShader(CRecDevice* device) : CRecDeviceChild(device, D3DPOOL_MANAGED, false) {}
  ~CRecShader() override;
};

class CRecDeclaration : public CRecObject<IDirect3DVertexDeclaration9>, public CRecDeviceChild {
 public:
  CRecDeclaration(CRecDevice* device, std::vector<D3DVERTEXELEMENT9> elements)
      : CRecDeviceChild(device, D3DPOOL_MANAGED, false), elements(std::move(elements)) {}
  ~CRecDeclaration() override;
  HRESULT GetDeclaration(D3DVERTEXELEMENT9* out, UINT* count) override;
  std::vector<D3DVERTEXELEMENT9> elements;  // with the end marker
};

// Every query is finished as soon as it is issued: GetData reports S_FALSE before the first Issue
// and D3D_OK from then on, so a loop that polls for the result ends at once. m_issued is never
// cleared.
class CRecQuery : public CRecObject<IDirect3DQuery9>, public CRecDeviceChild {
 public:
  // Uncounted in spite of the default pool, so a live query does not add to
  // LiveDefaultPoolResources.
  explicit CRecQuery(CRecDevice* device) : CRecDeviceChild(device, D3DPOOL_DEFAULT, false) {}
  HRESULT Issue(DWORD) override {
    m_issued = true;
    return D3D_OK;
  }
  HRESULT GetData(void* data, DWORD size, DWORD) override {
    // A null or too small buffer is skipped without an error; the return value depends on m_issued
    // alone.
    if (data && size >= sizeof(BOOL)) *static_cast<BOOL*>(data) = 1;
    return m_issued ? D3D_OK : S_FALSE;
  }

 private:
  bool m_issued = false;
};

}  // namespace D3D9Rec
