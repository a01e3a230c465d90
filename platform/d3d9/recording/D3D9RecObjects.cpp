// Memory images, surfaces, textures, buffers, shaders and declarations of the recording device.
#include "platform/d3d9/recording/D3D9RecObjects.h"

#include <cstring>
#include <set>

#include "platform/d3d9/recording/D3D9RecDevice.h"

namespace D3D9Rec {

namespace {
std::atomic<int> g_liveDefaultPool{0};
// Compared by address only: a child looks its stored pointer up here before using it, which lets
// an object outlive its device without touching freed memory.
std::set<const CRecDevice*> g_liveDevices;
}  // namespace

void MarkDeviceAlive(const CRecDevice* device, bool alive) {
  if (alive)
    g_liveDevices.insert(device);
  else
    g_liveDevices.erase(device);
}

CRecDevice* CRecDeviceChild::Device() const { return g_liveDevices.count(m_device) ? m_device : nullptr; }

int LiveDefaultPoolResources() { return g_liveDefaultPool.load(); }

// The pool test and the caller's wish are settled once into m_counted, so the destructor takes
// back exactly what was added here. A managed texture passes counted as true and still leaves the
// counter alone.
CRecDeviceChild::CRecDeviceChild(CRecDevice* device, D3DPOOL pool, bool counted)
    : m_device(device), m_counted(counted && pool == D3DPOOL_DEFAULT) {
  if (m_counted) ++g_liveDefaultPool;
}

CRecDeviceChild::~CRecDeviceChild() {
  if (m_counted) --g_liveDefaultPool;
}

// The format must be set in the image beforehand, since the pitch and row count of each plane come
// from it. Once the planes are assigned, a false return can leave the image partly filled, so it
// must not be used then.
bool AllocateImage(Image* image, UINT width, UINT height, UINT depth, UINT levels, UINT faces) {
  const D3DFormatInfo info = D3DGetFormatInfo(image->format);
  if (!info.known || width == 0 || height == 0 || depth == 0 || faces == 0) return false;
  if (width > 16384 || height > 16384 || depth > 2048) return false;
  // Counts the full mip chain by halving all three sizes, none below 1, until each is 1. For
  // 256x64x1 the width needs eight halvings, so full ends at 9.
  UINT full = 1;
  for (UINT w = width, h = height, d = depth; w > 1 || h > 1 || d > 1; ++full) {
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
    d = d > 1 ? d / 2 : 1;
  }
  // Zero asks for the whole chain, and a longer request is cut to it: ten levels of a 4x4 image
  // become three (4, 2, 1).
  if (levels == 0 || levels > full) levels = full;
  if (faces * levels > 32 * 6) return false;
  uint64_t total = 0;
  image->faces = faces;
  image->levels = levels;
  image->planes.assign(size_t(faces) * levels, Image::Level());
  for (UINT f = 0; f < faces; ++f) {
    UINT w = width, h = height, d = depth;
    for (UINT l = 0; l < levels; ++l) {
      Image::Level& plane = image->At(f, l);
      plane.width = w;
      plane.height = h;
      plane.depth = d;
      plane.pitch = D3DRowPitch(image->format, w);
      plane.rows = D3DRowCount(image->format, h);
      plane.slicePitch = plane.pitch * plane.rows;
      total += uint64_t(plane.slicePitch) * d;
      // The sum runs over all faces and levels and is tested before the plane's bytes are
      // allocated. A cube of 16384 with four bytes a pixel stops at its second face, whose top
      // level brings about 1.43 billion bytes to 2.5 billion.
      if (total > (uint64_t(1) << 31)) return false;
      ZeroedBytes(size_t(plane.slicePitch) * d).swap(plane.bytes);
      w = w > 1 ? w / 2 : 1;
      h = h > 1 ? h / 2 : 1;
      d = d > 1 ? d / 2 : 1;
    }
  }
  return true;
}

static void FillDesc(const Image& image, const Image::Level& plane, D3DSURFACE_DESC* desc) {
  desc->Format = image.format;
  desc->Type = D3DRTYPE_SURFACE;
  desc->Usage = image.usage;
  desc->Pool = image.pool;
  desc->MultiSampleType = image.multiSample;
  desc->MultiSampleQuality = 0;
  desc->Width = plane.width;
  desc->Height = plane.height;
}

// A plane takes one lock at a time, read-only or not, and a failed call leaves locked unwritten.
// The pointer handed out leads into the plane's own bytes, so writes land there directly and
// UnlockPlane copies nothing.
HRESULT LockPlane(CRecDevice* device, Image* image, UINT face, UINT level, D3DLOCKED_RECT* locked,
                  const RECT* rect, DWORD flags) {
  if (!locked || face >= image->faces || level >= image->levels) return D3DERR_INVALIDCALL;
  Image::Level& plane = image->At(face, level);
  if (plane.locked) return D3DERR_INVALIDCALL;
  size_t offset = 0;
  if (rect) {
    if (rect->left < 0 || rect->top < 0 || rect->right <= rect->left || rect->bottom <= rect->top ||
        UINT(rect->right) > plane.width || UINT(rect->bottom) > plane.height)
      return D3DERR_INVALIDCALL;
    const D3DFormatInfo info = D3DGetFormatInfo(image->format);
    // Compressed formats are stored as blocks of 4x4 pixels, so both edges are turned into block
    // counts. With 8-byte blocks, left 8 and top 4 give row 1 and column 16, hence an offset of
    // one pitch plus 16.
    const UINT row = info.compressed ? UINT(rect->top) / 4 : UINT(rect->top);
    const UINT column =
        info.compressed ? UINT(rect->left) / 4 * info.blockBytes : UINT(rect->left) * info.blockBytes;
    offset = size_t(row) * plane.pitch + column;
  }
  if (device) device->SyncForRead(image);
  plane.locked = true;
  plane.readOnly = (flags & D3DLOCK_READONLY) != 0;
  locked->Pitch = int32_t(plane.pitch);
  locked->pBits = plane.bytes.data() + offset;
  return D3D_OK;
}

HRESULT UnlockPlane(Image* image, UINT face, UINT level) {
  if (face >= image->faces || level >= image->levels) return D3DERR_INVALIDCALL;
  Image::Level& plane = image->At(face, level);
  if (!plane.locked) return D3DERR_INVALIDCALL;
  plane.locked = false;
  if (!plane.readOnly) {
    // After a write lock the CPU bytes count as the newest copy, and clearing gpuNewer keeps a
    // later download from overwriting them. Version and flag belong to the whole image, so writing
    // one level marks every face and level.
    ++image->version;
    image->gpuNewer = false;
  }
  return D3D_OK;
}

// --- Surfaces ---------------------------------------------------------------------------------------

CRecSurface::CRecSurface(CRecDevice* device, std::unique_ptr<Image> own, bool counted, bool lockable)
    : CRecDeviceChild(device, own->pool, counted), m_own(std::move(own)), m_lockable(lockable) {
  m_image = m_own.get();
}

// Passed to the base as uncounted, because the texture already counts itself if it is in the
// default pool.
CRecSurface::CRecSurface(CRecDevice* device, IUnknownD3D* owner, Image* image, UINT face, UINT level)
    : CRecDeviceChild(device, D3DPOOL_MANAGED, false),
      m_owner(owner),
      m_image(image),
      m_face(face),
      m_level(level) {
  // The image belongs to the texture, so this reference keeps m_image valid for as long as the
  // surface lives, even after the application releases the texture.
  m_owner->AddRef();
}

// Only a surface with its own image reports it; a level leaves that to its texture. Releasing the
// owner may delete the texture and the image with it, so it comes last.
CRecSurface::~CRecSurface() {
  if (m_own && Device()) Device()->ForgetImage(m_own.get());
  if (m_owner) m_owner->Release();
}

HRESULT CRecSurface::GetDesc(D3DSURFACE_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  FillDesc(*m_image, Plane(), desc);
  return D3D_OK;
}

HRESULT CRecSurface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  if (!m_lockable) return D3DERR_INVALIDCALL;
  return LockPlane(Device(), m_image, m_face, m_level, locked, rect, flags);
}

HRESULT CRecSurface::UnlockRect() { return UnlockPlane(m_image, m_face, m_level); }

// --- Textures ---------------------------------------------------------------------------------------

static bool Lockable(const Image& image) {
  return image.pool != D3DPOOL_DEFAULT || (image.usage & D3DUSAGE_DYNAMIC) != 0;
}

CRecTexture::CRecTexture(CRecDevice* device, std::unique_ptr<Image> image)
    : CRecDeviceChild(device, image->pool, true), m_image(std::move(image)) {}
// The body runs before m_image is destroyed, so the device is told while the image still exists.
CRecTexture::~CRecTexture() {
  if (Device()) Device()->ForgetImage(m_image.get());
}

HRESULT CRecTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
  if (!desc || level >= m_image->levels) return D3DERR_INVALIDCALL;
  FillDesc(*m_image, m_image->At(0, level), desc);
  return D3D_OK;
}

// Each call makes a new surface with one reference for the caller, so two calls for the same level
// give different pointers onto one plane. The output is cleared first and stays null for a level
// out of range.
HRESULT CRecTexture::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  if (level >= m_image->levels) return D3DERR_INVALIDCALL;
  *surface = new CRecSurface(Device(), this, m_image.get(), 0, level);
  return D3D_OK;
}

HRESULT CRecTexture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  if (!Lockable(*m_image)) return D3DERR_INVALIDCALL;
  return LockPlane(Device(), m_image.get(), 0, level, locked, rect, flags);
}

HRESULT CRecTexture::UnlockRect(UINT level) { return UnlockPlane(m_image.get(), 0, level); }

CRecCubeTexture::CRecCubeTexture(CRecDevice* device, std::unique_ptr<Image> image)
    : CRecDeviceChild(device, image->pool, true), m_image(std::move(image)) {}
CRecCubeTexture::~CRecCubeTexture() {
  if (Device()) Device()->ForgetImage(m_image.get());
}

HRESULT CRecCubeTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
  if (!desc || level >= m_image->levels) return D3DERR_INVALIDCALL;
  FillDesc(*m_image, m_image->At(0, level), desc);
  return D3D_OK;
}

HRESULT CRecCubeTexture::GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface9** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  // The face picks its group of planes: with 4 levels, face 2 level 1 is planes[9].
  if (face >= 6 || level >= m_image->levels) return D3DERR_INVALIDCALL;
  *surface = new CRecSurface(Device(), this, m_image.get(), face, level);
  return D3D_OK;
}

HRESULT CRecCubeTexture::LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                                  DWORD flags) {
  if (!Lockable(*m_image)) return D3DERR_INVALIDCALL;
  return LockPlane(Device(), m_image.get(), face, level, locked, rect, flags);
}

HRESULT CRecCubeTexture::UnlockRect(D3DCUBEMAP_FACES face, UINT level) {
  return UnlockPlane(m_image.get(), face, level);
}

CRecVolumeTexture::CRecVolumeTexture(CRecDevice* device, std::unique_ptr<Image> image)
    : CRecDeviceChild(device, image->pool, true), m_image(std::move(image)) {}
CRecVolumeTexture::~CRecVolumeTexture() {
  if (Device()) Device()->ForgetImage(m_image.get());
}

HRESULT CRecVolumeTexture::GetLevelDesc(UINT level, D3DVOLUME_DESC* desc) {
  if (!desc || level >= m_image->levels) return D3DERR_INVALIDCALL;
  const Image::Level& plane = m_image->At(0, level);
  desc->Format = m_image->format;
  desc->Type = D3DRTYPE_VOLUME;
  desc->Usage = m_image->usage;
  desc->Pool = m_image->pool;
  desc->Width = plane.width;
  desc->Height = plane.height;
  desc->Depth = plane.depth;
  return D3D_OK;
}

// A volume level is one plane holding all its slices in a row, so the 2D lock serves for it and
// only the slice pitch is added: slice z begins z times SlicePitch after pBits.
HRESULT CRecVolumeTexture::LockBox(UINT level, D3DLOCKED_BOX* locked, const D3DBOX* box, DWORD flags) {
  if (!locked || !Lockable(*m_image) || level >= m_image->levels) return D3DERR_INVALIDCALL;
  if (box) return D3DERR_INVALIDCALL;  // only whole levels are locked by the engine
  D3DLOCKED_RECT rect;
  const HRESULT hr = LockPlane(Device(), m_image.get(), 0, level, &rect, nullptr, flags);
  if (FAILED(hr)) return hr;
  locked->RowPitch = rect.Pitch;
  locked->SlicePitch = int32_t(m_image->At(0, level).slicePitch);
  locked->pBits = rect.pBits;
  return D3D_OK;
}

HRESULT CRecVolumeTexture::UnlockBox(UINT level) { return UnlockPlane(m_image.get(), 0, level); }

// --- Buffers, shaders, declarations -----------------------------------------------------------------

template <class I>
CRecBuffer<I>::~CRecBuffer() {
  // The address of m_data serves as the buffer's identity here, the same address that BufferOf
  // returns.
  if (Device()) Device()->ForgetObject(&m_data);
}
template class CRecBuffer<IDirect3DVertexBuffer9>;
template class CRecBuffer<IDirect3DIndexBuffer9>;

HRESULT CRecVertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  desc->Usage = m_data.usage;
  desc->Pool = m_data.pool;
  desc->Size = UINT(m_data.bytes.size());
  return D3D_OK;
}

HRESULT CRecIndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  desc->Format = m_data.format;
  desc->Usage = m_data.usage;
  desc->Pool = m_data.pool;
  desc->Size = UINT(m_data.bytes.size());
  return D3D_OK;
}

template <class I>
CRecShader<I>::~CRecShader() {
  // The cast names the interface part of the object, the pointer type under which DeviceState and
  // DrawRecord hold shaders.
  if (Device()) Device()->ForgetObject(static_cast<const I*>(this));
}
template class CRecShader<IDirect3DVertexShader9>;
template class CRecShader<IDirect3DPixelShader9>;

CRecDeclaration::~CRecDeclaration() {
  if (Device()) Device()->ForgetObject(this);
}

// Supports two calls: with out null it gives only the count, then with room for that many elements
// it copies them. The count includes the end marker.
HRESULT CRecDeclaration::GetDeclaration(D3DVERTEXELEMENT9* out, UINT* count) {
  if (!count) return D3DERR_INVALIDCALL;
  if (out) std::memcpy(out, elements.data(), elements.size() * sizeof(D3DVERTEXELEMENT9));
  *count = UINT(elements.size());
  return D3D_OK;
}

// --- Lookups for tests and the faces ----------------------------------------------------------------

Image* ImageOf(IUnknownD3D* object) {
  // The cast goes sideways from the interface to the holder base and gives null for a null pointer
  // or an object of another kind.
  auto* holder = dynamic_cast<CRecImageHolder*>(object);
  return holder ? holder->GetImage() : nullptr;
}

bool SurfaceFaceLevel(IUnknownD3D* surface, UINT* face, UINT* level) {
  auto* rec = dynamic_cast<CRecSurface*>(surface);
  if (!rec) return false;
  if (face) *face = rec->Face();
  if (level) *level = rec->Level();
  return true;
}

std::vector<uint8_t>* BufferBytes(IUnknownD3D* buffer) {
  auto* holder = dynamic_cast<CRecBufferHolder*>(buffer);
  return holder ? &holder->Data().bytes : nullptr;
}

const std::vector<DWORD>* ShaderTokens(IUnknownD3D* shader) {
  auto* holder = dynamic_cast<CRecShaderHolder*>(shader);
  return holder ? &holder->tokens : nullptr;
}

const std::string* ShaderSource(IUnknownD3D* shader) {
  auto* holder = dynamic_cast<CRecShaderHolder*>(shader);
  return holder ? &holder->glsl : nullptr;
}

BufferData* BufferOf(IUnknownD3D* buffer) {
  auto* holder = dynamic_cast<CRecBufferHolder*>(buffer);
  return holder ? &holder->Data() : nullptr;
}

const std::vector<D3DVERTEXELEMENT9>* DeclarationElements(IDirect3DVertexDeclaration9* declaration) {
  auto* rec = dynamic_cast<CRecDeclaration*>(declaration);
  return rec ? &rec->elements : nullptr;
}

}  // namespace D3D9Rec
