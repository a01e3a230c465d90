// Owns every vertex shader, pixel shader and vertex declaration of the device in two handle tables.
// Shaders and declarations survive device resets.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/display/CDspHandleTable.h"
#include "platform/d3d9/D3D9.h"

class CDspShaderManagerDX9 {
 public:
  static constexpr int kCapacity = 5000;
  static constexpr size_t kMaxElements = 20;

  static void Create(IDirect3DDevice9* device);
  static void Destroy();
  static CDspShaderManagerDX9* Get() { return s_instance; }

  // bytecode of size bytes; handle gets -1 first and the new handle on success.
  bool CreateVertexShader(const void* bytecode, uint32_t size, int* handle);
  bool CreatePixelShader(const void* bytecode, uint32_t size, int* handle);
  bool AssembleVertexShader(const char* text, int* handle);
  bool AssemblePixelShader(const char* text, int* handle);
  void ReleaseShader(int handle);
  void BindShader(int handle);
  // elements end with the end marker; more than kMaxElements elements are refused.
  bool CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, int* handle);
  void SetVertexDeclaration(int handle);
  void SetDevice(IDirect3DDevice9* device) { m_device = device; }

  int GetShaderCount() const { return m_shaders.GetCount(); }
  int GetDeclarationCount() const { return m_declarations.GetCount(); }
  // The elements of a declaration (with the end marker), or null.
  const std::vector<D3DVERTEXELEMENT9>* GetDeclarationElements(int handle) const;
  IUnknownD3D* GetShaderObject(int handle) const;

 private:
  explicit CDspShaderManagerDX9(IDirect3DDevice9* device);
  ~CDspShaderManagerDX9();
  bool CreateShader(const void* bytecode, uint32_t size, int* handle, int kind);

  struct ShaderRecord {
    std::vector<uint32_t> tokens;
    uint32_t byteSize = 0;
    IUnknownD3D* shader = nullptr;
    int kind = 0;  // 0 vertex, 1 pixel
  };
  struct DeclarationRecord {
    std::vector<D3DVERTEXELEMENT9> elements;
    IDirect3DVertexDeclaration9* declaration = nullptr;
  };

  IDirect3DDevice9* m_device;
  CDspHandleTable m_shaders;
  CDspHandleTable m_declarations;

  static inline CDspShaderManagerDX9* s_instance = nullptr;
};
