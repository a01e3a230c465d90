// Texture records: loading by name, sharing, the placeholder, creation, locks, copies, saving and resets.
#include "engine/display/dx9/CDspTexturesDX9.h"

#include <algorithm>
#include <cstring>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseStream.h"
#include "engine/display/CDspStatistics.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/dx9/CDspFormatsDX9.h"
#include "engine/display/dx9/CDspMainDX9.h"
#include "platform/d3d9/D3DX9.h"

namespace {

// Builds the key under which LoadFromFile shares textures in m_names: folder, last extension and
// letter case are dropped. "Maps\\Wall.Brick.DDS" becomes "wall.brick", since only the last dot
// cuts. Paths that differ only in those parts therefore lead to one record. The cast to uint8_t
// matters because tolower is undefined for negative char values.
std::string LowerBaseName(const std::string& path) {
  size_t start = path.find_last_of("\\/");
  start = start == std::string::npos ? 0 : start + 1;
  std::string base = path.substr(start);
  const size_t dot = base.find_last_of('.');
  if (dot != std::string::npos) base.resize(dot);
  for (char& c : base) c = char(std::tolower(uint8_t(c)));
  return base;
}

// kSystemMemory wins when both flags are set. Lock, Copy and the pair around a device reset all
// decide by this test, so it has to agree with the pool in which the object was really made.
bool IsDefaultPool(uint32_t flags) {
  return !(flags & DspResourceFlag::kSystemMemory) && (flags & DspResourceFlag::kDefaultPool);
}

}  // namespace

CDspTexturesDX9::CDspTexturesDX9(IDirect3DDevice9* device) : m_device(device) { m_table.Init(kCapacity); }

// The placeholder goes first, while the table that holds its record is still filled. The loop then
// frees the remaining records whatever their reference counts are, so no handle may be used
// afterwards.
CDspTexturesDX9::~CDspTexturesDX9() {
  delete m_placeholder;
  m_placeholder = nullptr;
  for (void* object = m_table.First(); object; object = m_table.Next()) {
    auto* record = static_cast<Record*>(object);
    CountOut(*record);
    ReleaseObject(record);
    delete record;
  }
  m_table.Free();
}

// Picks the one pointer that belongs to the record's type. A null result means the device object
// is currently absent, which is how RestoreDeviceTextures finds the records it has to rebuild.
IUnknownD3D* CDspTexturesDX9::Object(Record* record) {
  switch (record->type) {
    case 0:
      return record->texture;
    case 1:
      return record->depthTexture;
    case 2:
      return record->volumeTexture;
    case 3:
      return record->cubeTexture;
    default:
      return record->surface;
  }
}

// Releases whichever pointers are set, without looking at the type, so it also suits half-built
// records after a failed creation. Clearing them makes a second call do nothing and marks the
// record as having no object. The record itself stays alive.
void CDspTexturesDX9::ReleaseObject(Record* record) {
  for (IUnknownD3D* object :
       {static_cast<IUnknownD3D*>(record->texture), static_cast<IUnknownD3D*>(record->depthTexture),
        static_cast<IUnknownD3D*>(record->cubeTexture), static_cast<IUnknownD3D*>(record->volumeTexture),
        static_cast<IUnknownD3D*>(record->surface)})
    if (object) object->Release();
  record->texture = record->depthTexture = nullptr;
  record->cubeTexture = nullptr;
  record->volumeTexture = nullptr;
  record->surface = nullptr;
}

// System-memory textures raise the texture count but not the byte total. CountOut subtracts by the
// same rule, so flags and byteSize must not change while a record is counted. The largest area
// only grows here; Release is what lowers it.
void CDspTexturesDX9::CountIn(const Record& record) {
  CDspStatistics* stats = CDspStatistics::Get();
  if (!stats) return;
  ++stats->textures;
  if (!(record.flags & DspResourceFlag::kSystemMemory)) stats->textureBytes += record.byteSize;
  stats->largestTextureArea = std::max(stats->largestTextureArea, record.width * record.height);
}

void CDspTexturesDX9::CountOut(const Record& record) {
  CDspStatistics* stats = CDspStatistics::Get();
  if (!stats) return;
  --stats->textures;
  if (!(record.flags & DspResourceFlag::kSystemMemory)) stats->textureBytes -= record.byteSize;
}

// The table stores a bare pointer, so the unique_ptr lets go only after Add has succeeded. The
// record starts with one reference, which belongs to the caller and is given back through Release.
int CDspTexturesDX9::AddRecord(std::unique_ptr<Record> record) {
  const int index = m_table.Add(record.get());
  if (index < 0) {
    // The table is full: the record dies here, with its device object.
    ReleaseObject(record.get());
    // The unique_ptr frees only the record's memory on return; it knows nothing of COM references,
    // hence the explicit ReleaseObject above.
    return -1;
  }
  record->references = 1;
  CountIn(*record);
  record.release();
  return index;
}

// Takes a reference as well as reading the data, so a successful call has to be balanced by one
// Release. GetInfo is the variant that leaves the count alone.
bool CDspTexturesDX9::AcquireInfo(int handle, CDspTextureDescription* description) {
  Record* record = Get(handle);
  if (!record) return false;
  ++record->references;
  return GetInfo(handle, description);
}

bool CDspTexturesDX9::GetInfo(int handle, CDspTextureDescription* description) {
  Record* record = Get(handle);
  if (!record || !description) return false;
  description->width = record->width;
  description->height = record->height;
  description->depth = record->depth;
  description->byteSize = record->byteSize;
  // Going through int keeps the sign: a levelCount of -1 comes out as 0xFFFFFFFF, not as 65535.
  description->levelCount = uint32_t(int(record->levelCount));
  description->formatCode = uint32_t(record->formatCode);
  description->type = uint32_t(record->type);
  return true;
}

bool CDspTexturesDX9::GetName(int handle, std::string* name) {
  Record* record = Get(handle);
  if (!record || !name) return false;
  *name = record->name;
  return true;
}

int CDspTexturesDX9::GetCount() { return m_table.GetCount(); }

// Appends to the list without clearing it. The table can have holes after releases, so the loop
// runs up to the highest used index and skips empty slots; the index doubles as the handle.
void CDspTexturesDX9::ListTextures(std::vector<CDspTextureListEntry>* list) {
  if (!list) return;
  for (int i = 0; i <= m_table.GetHighestUsed(); ++i) {
    Record* record = Get(i);
    if (!record) continue;
    CDspTextureListEntry entry;
    GetInfo(i, &entry.description);
    entry.name = record->name;
    list->push_back(entry);
  }
}

int CDspTexturesDX9::GetPlaceholderHandle() const { return m_placeholder ? m_placeholder->GetHandle() : -1; }

// The check for a non-negative handle is needed because GetPlaceholderHandle gives -1 before the
// placeholder exists, and an invalid handle of -1 would otherwise match it.
bool CDspTexturesDX9::IsPlaceholder(int handle) { return handle >= 0 && handle == GetPlaceholderHandle(); }

// Drops one reference; the last one destroys the record. Everything that refers to the handle
// (name map, opacity cache, statistics, table slot) is cleared before the record is deleted.
void CDspTexturesDX9::Release(int handle) {
  Record* record = Get(handle);
  if (!record) return;
  if (record->references > 1) {
    --record->references;
    return;
  }
  if (!record->name.empty()) {
    const auto it = m_names.find(record->name);
    // The entry is erased only if it still points at this handle, so a name that has since been
    // given to another record keeps its entry.
    if (it != m_names.end() && it->second == handle) m_names.erase(it);
  }
  // A cached answer must not outlive its texture, or a later texture under the same handle number
  // would inherit it.
  m_opaque.erase(handle);
  CountOut(*record);
  // The area is saved now because the record is gone by the time the maximum is checked.
  const uint32_t area = record->width * record->height;
  m_table.Remove(handle);
  ReleaseObject(record);
  delete record;
  // A full scan is needed only when the released texture was as large as the recorded maximum.
  // With 256x256 and 64x64 textures alive, releasing the first brings the maximum from 65536 down
  // to 4096; releasing the second needs no scan.
  if (CDspStatistics* stats = CDspStatistics::Get(); stats && area >= stats->largestTextureArea) {
    uint32_t largest = 0;
    for (int i = 0; i <= m_table.GetHighestUsed(); ++i)
      if (Record* other = Get(i)) largest = std::max(largest, other->width * other->height);
    stats->largestTextureArea = largest;
  }
}

// Locks level 0 only, and for a cube only the positive X face. Depth textures have no case below,
// so hr stays E_FAIL and the call fails. Each successful Lock needs an Unlock on the same handle.
bool CDspTexturesDX9::Lock(int handle, CDspTextureLock* lock, bool readOnly) {
  Record* record = Get(handle);
  if (!record || !lock) return false;
  // Direct3D 9 does not let ordinary default-pool textures be locked; only dynamic ones pass.
  if (IsDefaultPool(record->flags) && !(record->flags & DspResourceFlag::kDynamic)) return false;
  const DWORD flags = readOnly ? D3DLOCK_READONLY : 0;
  HRESULT hr = E_FAIL;
  D3DLOCKED_RECT rect;
  // Cleared up front so that a failed device lock leaves bits null and no stale pointer behind.
  lock->bits = nullptr;
  switch (record->type) {
    case 0:
      if (record->texture) hr = record->texture->LockRect(0, &rect, nullptr, flags);
      break;
    case 2:
      if (record->volumeTexture) {
        D3DLOCKED_BOX box;
        hr = record->volumeTexture->LockBox(0, &box, nullptr, flags);
        // A box has a row pitch and a slice pitch. The row pitch goes into rect so that the common
        // code below serves volumes too; slicePitch is written for volumes only.
        if (SUCCEEDED(hr)) {
          rect.Pitch = box.RowPitch;
          rect.pBits = box.pBits;
          lock->slicePitch = uint32_t(box.SlicePitch);
        }
      }
      break;
    case 3:
      if (record->cubeTexture)
        hr = record->cubeTexture->LockRect(D3DCUBEMAP_FACE_POSITIVE_X, 0, &rect, nullptr, flags);
      break;
    case 4:
      if (record->surface) hr = record->surface->LockRect(&rect, nullptr, flags);
      break;
    default:
      break;
  }
  if (FAILED(hr)) return false;
  lock->formatCode = record->formatCode;
  lock->width = record->width;
  lock->height = record->height;
  lock->depth = record->depth;
  lock->pitch = uint32_t(rect.Pitch);
  lock->bits = static_cast<uint8_t*>(rect.pBits);
  // A writable lock may change alpha values, so the cached opacity is dropped and IsOpaque
  // measures again when next asked.
  if (!readOnly) m_opaque.erase(handle);
  return true;
}

// The cases must mirror those of Lock, with the same level and cube face, or a locked part would
// stay locked.
void CDspTexturesDX9::Unlock(int handle) {
  Record* record = Get(handle);
  if (!record) return;
  switch (record->type) {
    case 0:
      if (record->texture) record->texture->UnlockRect(0);
      break;
    case 2:
      if (record->volumeTexture) record->volumeTexture->UnlockBox(0);
      break;
    case 3:
      if (record->cubeTexture) record->cubeTexture->UnlockRect(D3DCUBEMAP_FACE_POSITIVE_X, 0);
      break;
    case 4:
      if (record->surface) record->surface->UnlockRect();
      break;
    default:
      break;
  }
}

// Tells whether every pixel of level 0 has alpha 255. The pixels are read from a temporary
// system-memory copy, because the texture itself may be compressed or not lockable. Render targets
// and types other than 0 are reported as not opaque without being read, as is a texture whose copy
// fails. The answer is cached until a writable Lock, a Copy into the texture or its Release
// removes it.
bool CDspTexturesDX9::IsOpaque(int handle) {
  const auto cached = m_opaque.find(handle);
  if (cached != m_opaque.end()) return cached->second;
  Record* record = Get(handle);
  if (!record) return false;
  bool opaque = false;
  if (record->type == 0 && !(record->flags & DspResourceFlag::kRenderTarget)) {
    int temporary = -1;
    if (Create(0, record->width, record->height, DspResourceFlag::kSystemMemory, &temporary, 0, 1)) {
      CDspTextureLock lock;
      if (Copy(handle, temporary, 0, 0, 0) && Lock(temporary, &lock, true)) {
        opaque = true;
        // Alpha is the fourth byte of each 4-byte pixel. With a pitch of 256, pixel x=5, y=2 is
        // tested at 2*256 + 5*4 + 3 = 535. The inner break leaves only the row; the opaque test in
        // the outer loop ends the scan.
        for (uint32_t y = 0; y < lock.height && opaque; ++y)
          for (uint32_t x = 0; x < lock.width; ++x)
            if (lock.bits[size_t(y) * lock.pitch + x * 4 + 3] != 255) {
              opaque = false;
              break;
            }
        Unlock(temporary);
      }
      // Gives back the only reference to the temporary, which also removes the cache entry made
      // for it, if any.
      Release(temporary);
    }
  }
  m_opaque[handle] = opaque;
  return opaque;
}

// The caller owns one reference to the result and must release it. Volumes give null, having no
// surface levels. A cubeFace outside 0 to 5 falls back to face 0.
IDirect3DSurface9* CDspTexturesDX9::GetSurface(int handle, int cubeFace) {
  Record* record = Get(handle);
  if (!record) return nullptr;
  IDirect3DSurface9* surface = nullptr;
  switch (record->type) {
    case 0:
      if (record->texture) record->texture->GetSurfaceLevel(0, &surface);
      break;
    case 1:
      if (record->depthTexture) record->depthTexture->GetSurfaceLevel(0, &surface);
      break;
    case 3:
      if (record->cubeTexture)
        record->cubeTexture->GetCubeMapSurface(D3DCUBEMAP_FACES(cubeFace < 0 || cubeFace > 5 ? 0 : cubeFace),
                                               0, &surface);
      break;
    case 4:
      surface = record->surface;
      // The level getters add a reference themselves; a stored surface needs it added by hand so
      // that callers can release every result alike.
      if (surface) surface->AddRef();
      break;
    default:
      break;
  }
  return surface;
}

// Copies one level of the source to position x, y in level 0 of the target, choosing the device
// call by where both textures live, because each Direct3D call accepts only certain pool pairs.
// Sources must be of type 0 or render targets, and sourceLevel counts only for type 0.
bool CDspTexturesDX9::Copy(int source, int target, int x, int y, int sourceLevel) {
  Record* src = Get(source);
  Record* dst = Get(target);
  if (!src || !dst || !m_device) return false;
  const bool sourceIsTarget = (src->flags & DspResourceFlag::kRenderTarget) != 0;
  if (src->type != 0 && !sourceIsTarget) return false;
  IDirect3DSurface9* from = nullptr;
  if (src->type == 0 && src->texture)
    src->texture->GetSurfaceLevel(UINT(sourceLevel < 0 ? 0 : sourceLevel), &from);
  else
    from = GetSurface(source, 0);
  IDirect3DSurface9* to = GetSurface(target, 0);
  bool ok = false;
  if (from && to) {
    D3DSURFACE_DESC fromDesc, toDesc;
    from->GetDesc(&fromDesc);
    to->GetDesc(&toDesc);
    const bool sameFormat = src->format == dst->format;
    const bool srcDefault = IsDefaultPool(src->flags), dstDefault = IsDefaultPool(dst->flags);
    // UpdateSurface uploads from system memory to the default pool and cannot convert, hence the
    // test for equal formats.
    if ((src->flags & DspResourceFlag::kSystemMemory) && !sourceIsTarget && sameFormat && dstDefault) {
      POINT point{x, y};
      ok = SUCCEEDED(m_device->UpdateSurface(from, nullptr, to, &point));
    } else if (source != target && srcDefault && dstDefault) {
      // StretchRect works between default-pool surfaces. The target rectangle has the source's
      // size, so nothing is scaled.
      RECT rect{x, y, x + int32_t(fromDesc.Width), y + int32_t(fromDesc.Height)};
      ok = SUCCEEDED(m_device->StretchRect(from, nullptr, to, &rect, D3DTEXF_NONE));
    } else if (sourceIsTarget && (dst->flags & DspResourceFlag::kSystemMemory) && sameFormat) {
      // Reads a render target back into system memory. GetRenderTargetData copies the whole
      // surface, so x and y play no part on this route.
      ok = SUCCEEDED(m_device->GetRenderTargetData(from, to));
    } else {
      // All remaining pairs go through D3DX, which converts formats. Both rectangles are cut by
      // the same amount at the right and bottom edges, so the pixels stay unscaled: a 64-wide
      // source at x=40 in an 80-wide target ends at 104, 24 too far, so the source is cut to 40
      // columns and the target ends at 80.
      RECT sourceRect{0, 0, int32_t(fromDesc.Width), int32_t(fromDesc.Height)};
      RECT destRect{x, y, x + int32_t(fromDesc.Width), y + int32_t(fromDesc.Height)};
      if (destRect.right > int32_t(toDesc.Width)) {
        sourceRect.right -= destRect.right - int32_t(toDesc.Width);
        destRect.right = int32_t(toDesc.Width);
      }
      if (destRect.bottom > int32_t(toDesc.Height)) {
        sourceRect.bottom -= destRect.bottom - int32_t(toDesc.Height);
        destRect.bottom = int32_t(toDesc.Height);
      }
      // A source lying wholly past the right or bottom edge leaves no positive size, and the copy
      // counts as failed.
      ok = sourceRect.right > 0 && sourceRect.bottom > 0 &&
           SUCCEEDED(D3DXLoadSurfaceFromSurface(to, nullptr, &destRect, from, nullptr, &sourceRect,
                                                D3DX_FILTER_NONE, 0));
    }
  }
  if (from) from->Release();
  if (to) to->Release();
  if (ok) m_opaque.erase(target);
  return ok;
}

// Unlike Copy, this fills the whole target from the whole source and scales with linear filtering
// when the sizes differ. A missing surface just returns false; a failing StretchRect is reported
// as a fatal error.
bool CDspTexturesDX9::CopySurface(int source, int target) {
  IDirect3DSurface9* from = GetSurface(source, 0);
  IDirect3DSurface9* to = GetSurface(target, 0);
  bool ok = false;
  if (from && to && m_device) {
    const HRESULT hr = m_device->StretchRect(from, nullptr, to, nullptr, D3DTEXF_LINEAR);
    ok = SUCCEEDED(hr);
    if (!ok) ReportFatalDX9Error(hr, CDspMain::Get(), "StretchRect");
  }
  if (from) from->Release();
  if (to) to->Release();
  return ok;
}

// The device keeps its own reference to a bound target, so the one from GetSurface is released at
// once. A handle without a surface leaves the current target bound.
void CDspTexturesDX9::SetRenderTarget(int handle, int index) {
  IDirect3DSurface9* surface = GetSurface(handle, 0);
  if (!surface || !m_device) return;
  m_device->SetRenderTarget(DWORD(index), surface);
  surface->Release();
}

void CDspTexturesDX9::SetTexture(int stage, int handle) {
  if (!m_device) return;
  Record* record = Get(handle);
  if (!record) {
    // Only -1 clears the stage. Any other handle without a record leaves the previous texture
    // bound.
    if (handle == -1) m_device->SetTexture(DWORD(stage), nullptr);
    return;
  }
  // A plain surface is not an IDirect3DBaseTexture9, so the cast below would be invalid for it.
  if (record->type == 4) return;
  m_device->SetTexture(DWORD(stage), static_cast<IDirect3DBaseTexture9*>(Object(record)));
}

// Encodes one level as an image file in memory and writes that to the stream. Nothing reaches the
// stream until all encoding has succeeded, so a failure leaves no partial data in it.
bool CDspTexturesDX9::SaveToStream(int handle, int fileFormat, CBaseStreamOut& out, bool sizePrefix,
                                   int formatCode, bool wholeTexture, int level) {
  Record* record = Get(handle);
  if (!record || record->type != 0 || !record->texture || fileFormat < 0 || fileFormat > 8) return false;
  // Our codes 4 and 5 are PPM and DDS, the other way round from the D3DX values.
  D3DXIMAGE_FILEFORMAT format = D3DXIMAGE_FILEFORMAT(fileFormat);
  if (fileFormat == 4) format = D3DXIFF_PPM;
  if (fileFormat == 5) format = D3DXIFF_DDS;
  IDirect3DSurface9* surface = nullptr;
  if (FAILED(record->texture->GetSurfaceLevel(UINT(level < 0 ? 0 : level), &surface))) return false;
  ID3DXBuffer* saved = nullptr;
  HRESULT hr = D3DXSaveSurfaceToFileInMemory(&saved, format, surface, nullptr, nullptr);
  D3DSURFACE_DESC desc;
  // The size is read before the surface is released, since the conversion below has to recreate
  // the image at the same dimensions.
  surface->GetDesc(&desc);
  surface->Release();
  if (FAILED(hr)) return false;
  // To change the pixel format, the encoded file is loaded again as a system-memory texture in the
  // wanted format and encoded a second time. wholeTexture matters only here: it saves the
  // converted texture with its mip chain instead of the top level alone.
  if (formatCode != kDspFormatNone) {
    IDirect3DTexture9* converted = nullptr;
    hr = D3DXCreateTextureFromFileInMemoryEx(m_device, saved->GetBufferPointer(), saved->GetBufferSize(),
                                             desc.Width, desc.Height, D3DX_DEFAULT, 0,
                                             DspFormatToD3D(formatCode), D3DPOOL_SYSTEMMEM, D3DX_DEFAULT,
                                             D3DX_DEFAULT, 0, nullptr, nullptr, &converted);
    saved->Release();
    saved = nullptr;
    if (FAILED(hr)) return false;
    if (wholeTexture) {
      hr = D3DXSaveTextureToFileInMemory(&saved, format, converted, nullptr);
    } else {
      IDirect3DSurface9* top = nullptr;
      converted->GetSurfaceLevel(0, &top);
      hr = top ? D3DXSaveSurfaceToFileInMemory(&saved, format, top, nullptr, nullptr) : E_FAIL;
      if (top) top->Release();
    }
    converted->Release();
    if (FAILED(hr)) return false;
  }
  const uint32_t size = saved->GetBufferSize();
  // The prefix is the encoded byte count, the number a reader needs as byteCount for
  // LoadFromStream.
  if (sizePrefix) out << size;
  out.Write(saved->GetBufferPointer(), size);
  saved->Release();
  return true;
}

int CDspTexturesDX9::Placeholder() {
  if (!m_placeholder) {
    m_placeholder = new CDspStdTexture(64, 64, 1, 0);
    CDspTextureLock lock;
    if (m_placeholder->Lock(&lock, false)) {
      for (uint32_t i = 0; i < 64; ++i) {
        for (uint32_t j = 0; j < 64; ++j) {
          // Shifting by 2 groups the pixels into 4x4 cells, and cells whose row and column parity
          // differ are magenta, the others green. Row 5, column 2 gives 1 and 0, so it is magenta.
          // Rows are addressed through the pitch, which may exceed 64*4 bytes.
          const bool magenta = ((i >> 2) & 1) != ((j >> 2) & 1);
          const uint32_t color = magenta ? 0xFFFF00FFu : 0xFF00FF00u;
          std::memcpy(lock.bits + size_t(i) * lock.pitch + j * 4, &color, 4);
        }
      }
      m_placeholder->Unlock();
    }
  }
  Record* record = Get(m_placeholder->GetHandle());
  if (!record) return -1;
  ++record->references;
  return m_placeholder->GetHandle();
}

// Looks for the name in this order: textures already loaded, the path as given, then ResolvePath
// with the bare key. If no file turns up, the call still succeeds with the placeholder, so callers
// who care must ask IsPlaceholder. A file that exists but cannot be read or decoded is a failure
// instead.
bool CDspTexturesDX9::LoadFromFile(const char* name, uint32_t flags, int* handle, int levelSkip, int type,
                                   float*, int formatCode) {
  if (!handle) return false;
  *handle = -1;
  const std::string path = name ? name : "";
  const std::string key = LowerBaseName(path);
  const auto known = m_names.find(key);
  if (known != m_names.end()) {
    // A hit shares the record as it was first loaded; the flags, levelSkip, type and formatCode of
    // this call are not compared with it.
    if (Record* record = Get(known->second)) {
      ++record->references;
      *handle = known->second;
      return true;
    }
  }
  std::string found;
  bool have = false;
  if (!key.empty()) {
    if (FileExists(path)) {
      found = path;
      have = true;
    } else {
      have = ResolvePath(key.c_str(), &found);
    }
  }
  // The placeholder is not entered in m_names, so the next request for this name searches for the
  // file again.
  if (!have) {
    *handle = Placeholder();
    return *handle >= 0;
  }
  std::vector<uint8_t> bytes;
  if (!ReadFile(found, &bytes) || bytes.size() > 0xFFFFFFFFu) return false;
  CBaseMemoryStreamIn stream(bytes.data(), uint32_t(bytes.size()), false, false);
  if (!LoadFromStream(stream, uint32_t(bytes.size()), flags, handle, levelSkip, type, formatCode))
    return false;
  Record* record = Get(*handle);
  // Name and map entry are set only after a successful load. Release relies on the stored name to
  // find and remove the map entry.
  record->name = key;
  // Default-pool contents are lost in a device reset, so the file's bytes are kept for
  // RestoreDeviceTextures. Other pools survive a reset and need no second copy in memory.
  if (IsDefaultPool(record->flags)) record->source = std::move(bytes);
  m_names[key] = *handle;
  return true;
}

// Takes exactly byteCount bytes from the stream and makes a texture of them. Once they are read,
// the stream has moved on even if the image is then refused. On any failure after the null check,
// handle stays at -1.
bool CDspTexturesDX9::LoadFromStream(CBaseStreamIn& stream, uint32_t byteCount, uint32_t flags, int* handle,
                                     int levelSkip, int type, int formatCode) {
  if (!handle) return false;
  *handle = -1;
  if (!m_device || byteCount == 0 || byteCount > stream.Remaining()) return false;
  std::vector<uint8_t> bytes(byteCount);
  if (!stream.Read(bytes.data(), byteCount)) return false;
  D3DXIMAGE_INFO info;
  if (FAILED(D3DXGetImageInfoFromFileInMemory(bytes.data(), byteCount, &info))) return false;
  if (levelSkip < 0) levelSkip = 0;
  auto record = std::make_unique<Record>();
  // The limit of 15 keeps the shift below the 32 bits of the operand. Skipping 2 levels of a
  // 256x64 image gives 64x16; max keeps tiny images at 1, as 2 >> 2 would be 0.
  const uint32_t skip = uint32_t(std::min(levelSkip, 15));
  record->width = std::max(1u, info.Width >> skip);
  record->height = std::max(1u, info.Height >> skip);
  record->depth = std::max(1u, info.Depth >> skip);
  // Type 5 lets the file decide between volume, cube and plain 2D; other values are taken as the
  // caller's choice.
  if (type == 5)
    type = info.ResourceType == D3DRTYPE_VOLUMETEXTURE ? 2
           : info.ResourceType == D3DRTYPE_CUBETEXTURE ? 3
                                                       : 0;
  record->type = type;
  // Without a requested format the file's own is kept, and a file whose format has no code here is
  // refused.
  if (formatCode == kDspFormatNone) {
    formatCode = DspFormatFromD3D(info.Format);
    if (formatCode == kDspFormatNone) return false;
  }
  record->formatCode = formatCode;
  record->format = DspFormatToD3D(formatCode);
  record->flags = flags;
  // -1 asks CreateFromFileInMemory for a full mip chain; otherwise the file's own level count is
  // used.
  record->levelCount = (flags & DspResourceFlag::kGenerateMipmaps) ? int16_t(-1) : int16_t(info.MipLevels);
  const HRESULT hr = CreateFromFileInMemory(record.get(), bytes.data(), byteCount, levelSkip);
  if (FAILED(hr)) {
    ReleaseObject(record.get());
    return false;
  }
  // D3DX may adjust size and format to what the device supports, so the record is filled again
  // from the object that was really made. Volumes need their own description type, which also
  // supplies the depth.
  D3DSURFACE_DESC desc;
  bool described = false;
  if (record->texture) described = SUCCEEDED(record->texture->GetLevelDesc(0, &desc));
  if (record->cubeTexture) described = SUCCEEDED(record->cubeTexture->GetLevelDesc(0, &desc));
  if (record->surface) described = SUCCEEDED(record->surface->GetDesc(&desc));
  if (record->volumeTexture) {
    D3DVOLUME_DESC volume;
    if (SUCCEEDED(record->volumeTexture->GetLevelDesc(0, &volume))) {
      desc.Width = volume.Width;
      desc.Height = volume.Height;
      desc.Format = volume.Format;
      record->depth = volume.Depth;
      described = true;
    }
  }
  if (described) {
    record->width = desc.Width;
    record->height = desc.Height;
    record->format = desc.Format;
    record->formatCode = DspFormatFromD3D(desc.Format);
  }
  // The product is formed in 64 bits because it can exceed 32 before the division: 16384 x 16384
  // at 32 bits is 2^33 bits, yet only 2^30 bytes. Lower mip levels are not counted.
  record->byteSize = uint32_t(uint64_t(record->width) * uint32_t(DspFormatNameBits(record->formatCode)) *
                              record->height / 8);
  // Replaces a requested count such as -1 with the real number of levels. Plain surfaces have no
  // base texture and skip this.
  if (IDirect3DBaseTexture9* base = static_cast<IDirect3DBaseTexture9*>(
          record->texture       ? static_cast<IDirect3DBaseTexture9*>(record->texture)
          : record->cubeTexture ? static_cast<IDirect3DBaseTexture9*>(record->cubeTexture)
                                : static_cast<IDirect3DBaseTexture9*>(record->volumeTexture)))
    record->levelCount = int16_t(base->GetLevelCount());
  const int index = AddRecord(std::move(record));
  if (index < 0) return false;
  *handle = index;
  return true;
}

// Makes the device object for a record whose size, type, format, flags and level count are already
// filled in. It serves both first loads and rebuilding after a reset. On failure an object may
// remain in the record, which LoadFromStream then releases.
HRESULT CDspTexturesDX9::CreateFromFileInMemory(Record* record, const uint8_t* bytes, uint32_t size,
                                                int levelSkip) {
  const uint32_t skip = uint32_t(levelSkip < 0 ? 0 : levelSkip);
  DWORD usage = DspUsageFromFlags(record->flags);
  if (skip == 0) usage &= ~D3DUSAGE_AUTOGENMIPMAP;
  const D3DPOOL pool = DspPoolFromFlags(record->flags);
  const DWORD mipFilter =
      ((record->flags & DspResourceFlag::kPointMipFilter) ? D3DX_FILTER_POINT : D3DX_FILTER_LINEAR) |
      D3DX_SKIP_DDS_MIP_LEVELS(skip);
  const UINT levels = record->levelCount < 0 ? D3DX_DEFAULT : UINT(record->levelCount);
  bool dds = false;
  // The direct DDS reader is chosen only if the file already holds the wanted format; otherwise
  // D3DX has to convert. The magic is tested here and stepped over with bytes + 4, because
  // ReadDdsTexture expects to start after it.
  if (size >= 4 && std::memcmp(bytes, "DDS ", 4) == 0) {
    D3DXIMAGE_INFO info;
    dds = SUCCEEDED(D3DXGetImageInfoFromFileInMemory(bytes, size, &info)) &&
          DspFormatFromD3D(info.Format) == record->formatCode;
  }
  switch (record->type) {
    case 0:
      if (dds && skip == 0) {
        CBaseMemoryStreamIn stream(bytes + 4, size - 4, false, false);
        // A result of 1, meaning fewer levels, is not a failure code, so FAILED in the caller lets
        // it through.
        return ReadDdsTexture(record, m_device, stream);
      }
      return D3DXCreateTextureFromFileInMemoryEx(m_device, bytes, size, record->width, record->height, levels,
                                                 usage, record->format, pool, D3DX_DEFAULT, mipFilter, 0,
                                                 nullptr, nullptr, &record->texture);
    case 3:
      if (dds) {
        CBaseMemoryStreamIn stream(bytes + 4, size - 4, false, false);
        return ReadDdsTexture(record, m_device, stream);
      }
      return D3DXCreateCubeTextureFromFileInMemoryEx(m_device, bytes, size, record->width, levels, usage,
                                                     record->format, pool, D3DX_DEFAULT, mipFilter, 0,
                                                     nullptr, nullptr, &record->cubeTexture);
    case 2:
      return D3DXCreateVolumeTextureFromFileInMemoryEx(
          m_device, bytes, size, record->width, record->height, record->depth, levels, usage, record->format,
          pool, D3DX_DEFAULT, mipFilter, 0, nullptr, nullptr, &record->volumeTexture);
    case 4: {
      // D3DX can only load pixels into an existing surface, so an empty one is created first.
      const HRESULT hr = CreateObject(record);
      if (FAILED(hr)) return hr;
      return D3DXLoadSurfaceFromFileInMemory(record->surface, nullptr, nullptr, bytes, size, nullptr,
                                             D3DX_DEFAULT, 0, nullptr);
    }
    default:
      return D3DERR_WRONGTEXTUREFORMAT;
  }
}

// Creates an empty object from the record's fields; pixels have to come from elsewhere. Create,
// surface loading and the rebuild after a reset all use it.
HRESULT CDspTexturesDX9::CreateObject(Record* record) {
  if (!m_device) return D3DERR_INVALIDCALL;
  const DWORD usage = DspUsageFromFlags(record->flags);
  const D3DPOOL pool = DspPoolFromFlags(record->flags);
  switch (record->type) {
    // A level count of 0 tells Direct3D to build the full chain. It is passed for generated
    // mipmaps or a stored levelCount of 0; any other value, including -1, gives a single level.
    case 0:
      return m_device->CreateTexture(
          record->width, record->height,
          (record->flags & DspResourceFlag::kGenerateMipmaps) ? 0 : (record->levelCount == 0 ? 0 : 1), usage,
          record->format, pool, &record->texture, nullptr);
    // Depth textures go to the default pool whatever the flags say, because Direct3D 9 allows
    // depth-stencil usage nowhere else.
    case 1:
      return m_device->CreateTexture(record->width, record->height, 1, D3DUSAGE_DEPTHSTENCIL, record->format,
                                     D3DPOOL_DEFAULT, &record->depthTexture, nullptr);
    case 2:
      return D3DXCreateVolumeTexture(m_device, record->width, record->height, record->depth, 1, usage,
                                     record->format, pool, &record->volumeTexture);
    case 3:
      return D3DXCreateCubeTexture(m_device, record->width, 1, usage, record->format, pool,
                                   &record->cubeTexture);
    case 4:
      if (record->flags & DspResourceFlag::kRenderTarget) {
        D3DMULTISAMPLE_TYPE ms = D3DMULTISAMPLE_NONE;
        DWORD quality = 0;
        // The sample settings come from the present parameters so that the target matches the back
        // buffer; without a current display it is made without multisampling.
        if ((record->flags & DspResourceFlag::kMultisampled) && CDspMainDX9::Current()) {
          ms = CDspMainDX9::Current()->GetPresentParameters().MultiSampleType;
          quality = CDspMainDX9::Current()->GetPresentParameters().MultiSampleQuality;
        }
        return m_device->CreateRenderTarget(record->width, record->height, record->format, ms, quality, 0,
                                            &record->surface, nullptr);
      }
      return m_device->CreateOffscreenPlainSurface(record->width, record->height, record->format, pool,
                                                   &record->surface, nullptr);
    default:
      return D3DERR_INVALIDCALL;
  }
}

bool CDspTexturesDX9::Create(int formatCode, uint32_t width, uint32_t height, uint32_t flags, int* handle,
                             int type, uint32_t depth) {
  if (!handle) return false;
  *handle = -1;
  // A depth texture ignores the requested format and takes the one the display prefers, if a
  // display exists.
  if (type == 1 && CDspMainDX9::Current()) formatCode = CDspMainDX9::Current()->GetPreferredDepthFormatCode();
  auto record = std::make_unique<Record>();
  record->width = width;
  record->height = height;
  record->depth = depth ? depth : 1;
  record->type = type;
  record->formatCode = formatCode;
  record->format = DspFormatToD3D(formatCode);
  record->levelCount = (flags & DspResourceFlag::kFullMipChain) ? 0 : -1;
  record->byteSize = uint32_t(uint64_t(DspFormatNameBits(formatCode)) * width * height * record->depth / 8);
  // Render targets and depth textures must live in the default pool, and dynamic ones cannot be
  // managed. Recording that in the flags lets the reset pair find these records later, unless
  // kSystemMemory overrides it.
  if ((flags & (DspResourceFlag::kRenderTarget | DspResourceFlag::kDynamic)) || type == 1)
    flags |= DspResourceFlag::kDefaultPool;
  record->flags = flags;
  const HRESULT hr = CreateObject(record.get());
  if (FAILED(hr)) {
    ReleaseObject(record.get());
    // With m_quietOutOfMemory set, running out of video memory only returns false, so the caller
    // can react to it. Every other creation error is still reported.
    if (!(hr == D3DERR_OUTOFVIDEOMEMORY && m_quietOutOfMemory))
      ReportFatalDX9Error(hr, CDspMain::Get(), "Create texture");
    return false;
  }
  const int index = AddRecord(std::move(record));
  if (index < 0) return false;
  *handle = index;
  return true;
}

// To be called before a device reset, which Direct3D 9 refuses while default-pool objects exist.
// Records, handles and reference counts stay, so handles held elsewhere keep their meaning.
void CDspTexturesDX9::ReleaseDeviceTextures() {
  for (void* object = m_table.First(); object; object = m_table.Next()) {
    auto* record = static_cast<Record*>(object);
    if (IsDefaultPool(record->flags)) ReleaseObject(record);
  }
}

// The counterpart, for after the reset. It touches only default-pool records without an object.
// Those loaded by LoadFromFile regain their pixels from the kept bytes; the rest come back empty,
// and whoever uses them has to fill them again.
void CDspTexturesDX9::RestoreDeviceTextures(IDirect3DDevice9* device) {
  m_device = device;
  for (void* object = m_table.First(); object; object = m_table.Next()) {
    auto* record = static_cast<Record*>(object);
    if (!IsDefaultPool(record->flags) || Object(record)) continue;
    if (!record->source.empty())
      CreateFromFileInMemory(record, record->source.data(), uint32_t(record->source.size()), 0);
    else
      CreateObject(record);
  }
}
