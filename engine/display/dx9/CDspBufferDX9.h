// The Direct3D 9 buffer manager: records of vertex and index buffers, reused lowest-first, and the
// release/restore pair of a device reset.
#pragma once

#include <vector>

#include "engine/display/CDspBuffer.h"
#include "platform/d3d9/D3D9.h"

class CDspBufferDX9 : public CDspBuffer {
 public:
  explicit CDspBufferDX9(IDirect3DDevice9* device);
  ~CDspBufferDX9() override;

  bool CreateVertexBuffer(uint32_t byteSize, uint32_t flags, uint32_t stride, int* handle) override;
  bool LockVertexBufferAll(int handle, void** data) override;
  bool LockVertexBuffer(int handle, void** data, uint32_t offset, uint32_t size, bool discard) override;
  bool SetStreamSource(int handle, uint32_t stream, uint32_t offset, uint32_t stride) override;
  void ClearStreamSource(uint32_t stream) override;
  void UnlockVertexBuffer(int handle) override;
  void ReleaseVertexBuffer(int handle) override;
  bool CreateIndexBuffer(uint32_t indexCount, uint32_t indexSize, uint32_t flags, int* handle) override;
  bool LockIndexBufferAll(int handle, void** data) override;
  bool LockIndexBuffer(int handle, void** data, uint32_t offset, uint32_t size, bool discard) override;
  bool SetIndices(int handle) override;
  void ClearIndices() override;
  void UnlockIndexBuffer(int handle) override;
  void ReleaseIndexBuffer(int handle) override;

  void ReleaseDeviceBuffers();
  void RestoreDeviceBuffers(IDirect3DDevice9* device);

  struct VertexRecord {
    IDirect3DVertexBuffer9* buffer = nullptr;
    uint32_t vertexCount = 0;
    uint32_t stride = 0;
    DWORD lockFlags = 0;
    uint32_t flags = 0;
    bool locked = false;
    bool used = false;
  };
  struct IndexRecord {
    IDirect3DIndexBuffer9* buffer = nullptr;
    uint32_t triangleCount = 0;
    DWORD lockFlags = 0;
    D3DFORMAT format = D3DFMT_INDEX16;
    uint32_t flags = 0;
    uint32_t byteSize = 0;
    bool locked = false;
    bool used = false;
  };
  // The record of a handle, or null when it is out of range or unused (for tests and the reset pair).
  const VertexRecord* GetVertexRecord(int handle) const;
  const IndexRecord* GetIndexRecord(int handle) const;

 private:
  VertexRecord* Vertex(int handle);
  IndexRecord* Index(int handle);

  IDirect3DDevice9* m_device;
  std::vector<VertexRecord> m_vertexBuffers;
  std::vector<IndexRecord> m_indexBuffers;
};
