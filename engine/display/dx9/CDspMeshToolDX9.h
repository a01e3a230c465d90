// The mesh tool over D3DX: the source sets copied into a D3DX mesh, simplified there and copied back.
#pragma once

#include "engine/display/CDspMeshTool.h"
#include "platform/d3d9/D3DX9.h"

class CDspMeshToolDX9 : public CDspMeshTool {
 public:
  CDspMeshToolDX9(CDspIndices* indices, CDspVertices* vertices, IDirect3DDevice9* device);
  // Keeps at least vertex count x ratio vertices; false (state kept) when it cannot.
  bool Simplify(float ratio) override;
  ~CDspMeshToolDX9() override;

  ID3DXMesh* GetMesh() const { return m_mesh; }

 private:
  void Build();

  IDirect3DDevice9* m_device;
  ID3DXMesh* m_mesh = nullptr;
};
