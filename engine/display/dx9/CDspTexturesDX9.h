// The Direct3D 9 texture manager: texture records in a handle table, the name map that shares loaded
// files, the placeholder, the DDS reader and the release/restore pair of a device reset.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/CDspHandleTable.h"
#include "engine/display/CDspTextures.h"
#include "platform/d3d9/D3D9.h"

class CBaseStreamIn;
class CDspStdTexture;

class CDspTexturesDX9 : public CDspTextures {
 public:
  static constexpr int kCapacity = 6000;

  struct Record {
    IDirect3DTexture9* texture = nullptr;
    IDirect3DTexture9* depthTexture = nullptr;
    IDirect3DCubeTexture9* cubeTexture = nullptr;
    IDirect3DVolumeTexture9* volumeTexture = nullptr;
    IDirect3DSurface9* surface = nullptr;
    uint32_t width = 0, height = 0, depth = 1;
    uint32_t byteSize = 0;
    int16_t levelCount = -1;
    int formatCode = 26;
    int type = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    uint32_t flags = 0;
    int references = 0;
    std::string name;
    // The file's bytes for default-pool records loaded from a file, so a reset can make them again.
    std::vector<uint8_t> source;
  };

  explicit CDspTexturesDX9(IDirect3DDevice9* device);
  ~CDspTexturesDX9() override;

  bool AcquireInfo(int handle, CDspTextureDescription* description) override;
  bool IsPlaceholder(int handle) override;
  bool IsOpaque(int handle) override;
  void Release(int handle) override;
  bool Lock(int handle, CDspTextureLock* lock, bool readOnly) override;
  void Unlock(int handle) override;
  bool Copy(int source, int target, int x, int y, int sourceLevel) override;
  bool CopySurface(int source, int target) override;
  void SetRenderTarget(int handle, int index) override;
  void SetTexture(int stage, int handle) override;
  bool SaveToStream(int handle, int fileFormat, CBaseStreamOut& out, bool sizePrefix, int formatCode,
                    bool wholeTexture, int level) override;
  bool GetInfo(int handle, CDspTextureDescription* description) override;
  bool GetName(int handle, std::string* name) override;
  int GetCount() override;
  void ListTextures(std::vector<CDspTextureListEntry>* list) override;
  bool LoadFromFile(const char* name, uint32_t flags, int* handle, int levelSkip, int type, float* transform,
                    int formatCode) override;
  bool LoadFromStream(CBaseStreamIn& stream, uint32_t byteCount, uint32_t flags, int* handle, int levelSkip,
                      int type, int formatCode) override;
  bool Create(int formatCode, uint32_t width, uint32_t height, uint32_t flags, int* handle, int type,
              uint32_t depth) override;

  // A surface of the texture with a reference: level 0 (cube: the face's level 0), or the surface itself.
  IDirect3DSurface9* GetSurface(int handle, int cubeFace);
  void ReleaseDeviceTextures();
  void RestoreDeviceTextures(IDirect3DDevice9* device);
  void SetDevice(IDirect3DDevice9* device) { m_device = device; }
  const Record* GetRecord(int handle) const { return static_cast<const Record*>(m_table.Get(handle)); }
  int GetPlaceholderHandle() const;

  // Reads a DDS file (after its magic) into the record's texture or cube texture. Results: 0 full chain,
  // 1 fewer levels, a failure otherwise. bytesCopied (optional) receives the bytes per face copied for
  // level 0 and for the other levels.
  static HRESULT ReadDdsTexture(Record* record, IDirect3DDevice9* device, CBaseStreamIn& stream,
                                uint32_t* level0Bytes = nullptr, uint32_t* otherBytes = nullptr);

 private:
  Record* Get(int handle) { return static_cast<Record*>(m_table.Get(handle)); }
  HRESULT CreateFromFileInMemory(Record* record, const uint8_t* bytes, uint32_t size, int levelSkip);
  HRESULT CreateObject(Record* record);
  void ReleaseObject(Record* record);
  IUnknownD3D* Object(Record* record);
  // Takes the record into the table; on a full table releases its device object, frees it and gives -1.
  int AddRecord(std::unique_ptr<Record> record);
  void CountIn(const Record& record);
  void CountOut(const Record& record);
  int Placeholder();

  IDirect3DDevice9* m_device;
  CDspHandleTable m_table;
  std::map<std::string, int> m_names;
  std::map<int, bool> m_opaque;
  CDspStdTexture* m_placeholder = nullptr;
  std::string m_emptyName;
};
