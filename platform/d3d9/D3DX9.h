// The D3DX 9 helpers of the stand-in: image files in memory (stb and our own DDS reader and writer), format
// conversion and surface copies, half floats, planes, meshes and the error-name lookup.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/d3d9/D3D9.h"

constexpr DWORD D3DX_DEFAULT = 0xFFFFFFFFu;
constexpr DWORD D3DX_FILTER_NONE = 1;
constexpr DWORD D3DX_FILTER_POINT = 2;
constexpr DWORD D3DX_FILTER_LINEAR = 3;
constexpr DWORD D3DX_FILTER_BOX = 5;
// The number of top levels of a DDS file to skip, combined into a mip filter.
constexpr DWORD D3DX_SKIP_DDS_MIP_LEVELS(DWORD levels) { return (levels & 0x1F) << 26; }
constexpr DWORD D3DX_SKIP_DDS_MIP_LEVELS_MASK = 0x1Fu << 26;
constexpr DWORD D3DXSHADER_DEBUG = 0x1;

enum D3DXIMAGE_FILEFORMAT : uint32_t {
  D3DXIFF_BMP = 0,
  D3DXIFF_JPG = 1,
  D3DXIFF_TGA = 2,
  D3DXIFF_PNG = 3,
  D3DXIFF_DDS = 4,
  D3DXIFF_PPM = 5,
  D3DXIFF_DIB = 6,
  D3DXIFF_HDR = 7,
  D3DXIFF_PFM = 8,
};

struct D3DXIMAGE_INFO {
  UINT Width = 0;
  UINT Height = 0;
  UINT Depth = 1;
  UINT MipLevels = 1;
  D3DFORMAT Format = D3DFMT_UNKNOWN;
  D3DRESOURCETYPE ResourceType = D3DRTYPE_TEXTURE;
  D3DXIMAGE_FILEFORMAT ImageFileFormat = D3DXIFF_BMP;
};

// A block of bytes handed out by D3DX (saved files, assembled shaders).
class ID3DXBuffer : public IUnknownD3D {
 public:
  virtual void* GetBufferPointer() = 0;
  virtual DWORD GetBufferSize() = 0;
};
ID3DXBuffer* D3DXCreateBufferFrom(const void* data, size_t size);

HRESULT D3DXGetImageInfoFromFileInMemory(const void* data, UINT size, D3DXIMAGE_INFO* info);
HRESULT D3DXCreateTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT levels, DWORD usage,
                          D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture);
HRESULT D3DXCreateCubeTexture(IDirect3DDevice9* device, UINT size, UINT levels, DWORD usage, D3DFORMAT format,
                              D3DPOOL pool, IDirect3DCubeTexture9** texture);
HRESULT D3DXCreateVolumeTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT depth, UINT levels,
                                DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                IDirect3DVolumeTexture9** texture);
// Sizes and levels of D3DX_DEFAULT (or 0 for sizes) take the file's; format D3DFMT_UNKNOWN takes the file's.
HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, UINT size, UINT width,
                                            UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                            D3DPOOL pool, DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                            D3DXIMAGE_INFO* info, void* palette, IDirect3DTexture9** texture);
HRESULT D3DXCreateCubeTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, UINT size,
                                                UINT edge, UINT levels, DWORD usage, D3DFORMAT format,
                                                D3DPOOL pool, DWORD filter, DWORD mipFilter,
                                                D3DCOLOR colorKey, D3DXIMAGE_INFO* info, void* palette,
                                                IDirect3DCubeTexture9** texture);
HRESULT D3DXCreateVolumeTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, UINT size,
                                                  UINT width, UINT height, UINT depth, UINT levels,
                                                  DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter,
                                                  DWORD mipFilter, D3DCOLOR colorKey, D3DXIMAGE_INFO* info,
                                                  void* palette, IDirect3DVolumeTexture9** texture);
HRESULT D3DXLoadSurfaceFromFileInMemory(IDirect3DSurface9* dest, const void* palette, const RECT* destRect,
                                        const void* data, UINT size, const RECT* sourceRect, DWORD filter,
                                        D3DCOLOR colorKey, D3DXIMAGE_INFO* info);
// Copies between surfaces of any two formats the layer can decode and encode.
HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface9* dest, const void* destPalette, const RECT* destRect,
                                   IDirect3DSurface9* source, const void* sourcePalette,
                                   const RECT* sourceRect, DWORD filter, D3DCOLOR colorKey);
HRESULT D3DXSaveSurfaceToFileInMemory(ID3DXBuffer** out, D3DXIMAGE_FILEFORMAT format,
                                      IDirect3DSurface9* surface, const void* palette, const RECT* rect);
HRESULT D3DXSaveTextureToFileInMemory(ID3DXBuffer** out, D3DXIMAGE_FILEFORMAT format,
                                      IDirect3DBaseTexture9* texture, const void* palette);
// Shader assembly text: the layer takes GLSL wrapped in a "glsl.vs"/"glsl.ps" header line (see the
// implementation) and makes a container of it.
HRESULT D3DXAssembleShader(const char* text, UINT length, const void* defines, void* include, DWORD flags,
                           ID3DXBuffer** shader, ID3DXBuffer** errors);

D3DXFLOAT16* D3DXFloat32To16Array(D3DXFLOAT16* out, const float* in, UINT count);
float* D3DXFloat16To32Array(float* out, const D3DXFLOAT16* in, UINT count);
D3DXPLANE* D3DXPlaneFromPointNormal(D3DXPLANE* out, const D3DXVECTOR3* point, const D3DXVECTOR3* normal);

// Meshes in memory for simplification: a vertex and an index block described by a declaration.
constexpr DWORD D3DXMESH_32BIT = 0x1;
constexpr DWORD D3DXMESH_MANAGED = 0x220;
constexpr DWORD D3DXMESHSIMP_VERTEX = 0x1;
constexpr DWORD D3DXMESHSIMP_FACE = 0x2;

class ID3DXMesh : public IUnknownD3D {
 public:
  virtual DWORD GetNumFaces() = 0;
  virtual DWORD GetNumVertices() = 0;
  virtual DWORD GetNumBytesPerVertex() = 0;
  virtual DWORD GetOptions() = 0;
  virtual HRESULT LockVertexBuffer(DWORD flags, void** data) = 0;
  virtual HRESULT UnlockVertexBuffer() = 0;
  virtual HRESULT LockIndexBuffer(DWORD flags, void** data) = 0;
  virtual HRESULT UnlockIndexBuffer() = 0;
  // Three neighbour faces per face (0xFFFFFFFF for none); positions within epsilon count as one.
  virtual HRESULT GenerateAdjacency(float epsilon, DWORD* adjacency) = 0;
};

// faces x 3 indices (16-bit unless D3DXMESH_32BIT) and vertices of the declaration's size; the
// declaration must place a FLOAT3 position.
HRESULT D3DXCreateMesh(DWORD faces, DWORD vertices, DWORD options, const D3DVERTEXELEMENT9* declaration,
                       IDirect3DDevice9* device, ID3DXMesh** mesh);
// Reduces the mesh to at least minValue vertices (D3DXMESHSIMP_VERTEX) or faces (D3DXMESHSIMP_FACE).
HRESULT D3DXSimplifyMesh(ID3DXMesh* mesh, const DWORD* adjacency, const void* attributeWeights,
                         const float* vertexWeights, DWORD minValue, DWORD options, ID3DXMesh** out);

// The symbolic name of a result ("D3DERR_DEVICELOST"); "Unknown" for a value the layer does not define.
const char* DXGetErrorString(HRESULT hr);
