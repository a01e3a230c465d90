// Shader and declaration records, creation, binding and release.
#include "engine/display/dx9/CDspShaderManagerDX9.h"

#include <cstring>

#include "engine/display/CDspStatistics.h"
#include "engine/display/dx9/CDspMainDX9.h"
#include "platform/d3d9/D3D9ShaderContainer.h"
#include "platform/d3d9/D3DX9.h"

// Keeps shaders and vertex declarations in two tables and gives callers integer handles into them.
// Shader text is first assembled to bytecode; bytecode is copied, checked as a token stream and
// given to the device, and only an accepted shader gets a record and a handle. Binding and lookup
// go from the handle to the record, whose kind tells vertex from pixel shaders, as both share one
// table. The manager owns the records and one reference to each device object, which it gives up
// in ReleaseShader or at destruction.
CDspShaderManagerDX9::CDspShaderManagerDX9(IDirect3DDevice9* device) : m_device(device) {
  m_shaders.Init(kCapacity);
  m_declarations.Init(kCapacity);
}

CDspShaderManagerDX9::~CDspShaderManagerDX9() {
  // The tables hold plain pointers, so each object and record is released by hand. Free comes last
  // because the walks still need the tables.
  for (void* object = m_shaders.First(); object; object = m_shaders.Next()) {
    auto* record = static_cast<ShaderRecord*>(object);
    if (record->shader) record->shader->Release();
    delete record;
  }
  for (void* object = m_declarations.First(); object; object = m_declarations.Next()) {
    auto* record = static_cast<DeclarationRecord*>(object);
    if (record->declaration) record->declaration->Release();
    delete record;
  }
  m_shaders.Free();
  m_declarations.Free();
}

// While an instance exists, a further call does nothing and its device argument is ignored.
void CDspShaderManagerDX9::Create(IDirect3DDevice9* device) {
  if (!s_instance) s_instance = new CDspShaderManagerDX9(device);
}

void CDspShaderManagerDX9::Destroy() {
  delete s_instance;
  s_instance = nullptr;
}

bool CDspShaderManagerDX9::CreateShader(const void* bytecode, uint32_t size, int* handle, int kind) {
  if (!m_device || !bytecode || size < 8) return false;
  auto* record = new ShaderRecord();
  record->kind = kind;
  record->byteSize = size;
  // Only whole 32-bit tokens are kept: 10 bytes give 2 tokens and the last 2 bytes are dropped,
  // though byteSize still says 10. Parse and the device both read this copy, so the caller's
  // buffer is not needed afterwards.
  record->tokens.resize(size / 4);
  std::memcpy(record->tokens.data(), bytecode, record->tokens.size() * 4);
  // The copy must be a whole token stream: the device reads up to its end token.
  if (!D3D9Shader::Parse(record->tokens.data(), record->tokens.size(), nullptr)) {
    delete record;
    return false;
  }
  HRESULT hr;
  // Kind 0 is a vertex shader and any other value a pixel shader. BindShader casts the stored
  // pointer back by the same test, so the two must agree.
  if (kind == 0) {
    IDirect3DVertexShader9* shader = nullptr;
    hr = m_device->CreateVertexShader(record->tokens.data(), &shader);
    record->shader = shader;
  } else {
    IDirect3DPixelShader9* shader = nullptr;
    hr = m_device->CreatePixelShader(record->tokens.data(), &shader);
    record->shader = shader;
  }
  // A shader the device refused gets no handle.
  if (FAILED(hr) || !record->shader) {
    if (record->shader) record->shader->Release();
    delete record;
    return false;
  }
  // A negative index means that the table did not take the record, so the shader and the record
  // are still ours to release.
  const int index = m_shaders.Add(record);
  if (index < 0) {
    record->shader->Release();
    delete record;
    return false;
  }
  *handle = index;
  if (CDspStatistics* stats = CDspStatistics::Get()) ++stats->shadersCreated;
  return true;
}

bool CDspShaderManagerDX9::CreateVertexShader(const void* bytecode, uint32_t size, int* handle) {
  if (!handle) return false;
  *handle = -1;
  return CreateShader(bytecode, size, handle, 0);
}

bool CDspShaderManagerDX9::CreatePixelShader(const void* bytecode, uint32_t size, int* handle) {
  // Like the vertex form the handle is cleared first, so a failure never leaves a stale handle behind.
  if (!handle) return false;
  *handle = -1;
  return CreateShader(bytecode, size, handle, 1);
}

// On success the caller owns the buffer and must release it. The assembler's error text is not
// requested, so a failure shows only as false.
static bool Assemble(const char* text, ID3DXBuffer** out) {
  if (!text) return false;
  return SUCCEEDED(
      D3DXAssembleShader(text, UINT(std::strlen(text)), nullptr, nullptr, D3DXSHADER_DEBUG, out, nullptr));
}

bool CDspShaderManagerDX9::AssembleVertexShader(const char* text, int* handle) {
  ID3DXBuffer* buffer = nullptr;
  if (!Assemble(text, &buffer)) return false;
  const bool ok = CreateVertexShader(buffer->GetBufferPointer(), buffer->GetBufferSize(), handle);
  // The record has its own copy of the tokens, so the buffer can go whether or not creation
  // worked.
  buffer->Release();
  return ok;
}

bool CDspShaderManagerDX9::AssemblePixelShader(const char* text, int* handle) {
  ID3DXBuffer* buffer = nullptr;
  if (!Assemble(text, &buffer)) return false;
  const bool ok = CreatePixelShader(buffer->GetBufferPointer(), buffer->GetBufferSize(), handle);
  buffer->Release();
  return ok;
}

// An unknown handle is ignored. The record is deleted before its slot is removed, so pointers from
// GetShaderObject must not be used as if they held a reference.
void CDspShaderManagerDX9::ReleaseShader(int handle) {
  auto* record = static_cast<ShaderRecord*>(m_shaders.Get(handle));
  if (!record) return;
  if (record->shader) record->shader->Release();
  delete record;
  m_shaders.Remove(handle);
}

// Binds directly and does not update the render-state cache. Pixel shaders should go through
// CDspRenderStateDX9::SetPixelShader, or its cached handle no longer matches the device and a
// later request may be skipped.
void CDspShaderManagerDX9::BindShader(int handle) {
  auto* record = static_cast<ShaderRecord*>(m_shaders.Get(handle));
  if (!record || !m_device) return;
  if (record->kind == 0) {
    const HRESULT hr = m_device->SetVertexShader(static_cast<IDirect3DVertexShader9*>(record->shader));
    if (FAILED(hr)) ReportFatalDX9Error(hr, CDspMain::Get(), "Failed to set vertex shader to device");
  } else {
    const HRESULT hr = m_device->SetPixelShader(static_cast<IDirect3DPixelShader9*>(record->shader));
    if (FAILED(hr)) ReportFatalDX9Error(hr, CDspMain::Get(), "Failed to set pixel shader to device");
  }
}

// The pointer is lent without an added reference; a caller that keeps it beyond the record's life
// needs its own AddRef.
IUnknownD3D* CDspShaderManagerDX9::GetShaderObject(int handle) const {
  auto* record = static_cast<ShaderRecord*>(m_shaders.Get(handle));
  return record ? record->shader : nullptr;
}

bool CDspShaderManagerDX9::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, int* handle) {
  if (!m_device || !elements || !handle) return false;
  // A declaration longer than the record holds is refused rather than cut short: a cut one would bind
  // a layout the caller never asked for.
  size_t count = 0;
  // The list must end with the usual end marker, as nothing else but the size limit stops the
  // walk. The marker is not counted, so exactly kMaxElements real elements are still accepted.
  while (elements[count].Stream != 0xFF && elements[count].Type != D3DDECLTYPE_UNUSED) {
    if (++count > kMaxElements) return false;
  }
  IDirect3DVertexDeclaration9* declaration = nullptr;
  const HRESULT hr = m_device->CreateVertexDeclaration(elements, &declaration);
  if (FAILED(hr) || !declaration) {
    ReportFatalDX9Error(hr, CDspMain::Get(), "CreateVertexDeclaration");
    return false;
  }
  auto* record = new DeclarationRecord();
  // The extra element is the end marker: two real elements are stored as three, and readers of
  // GetDeclarationElements can walk to the end without a count.
  record->elements.assign(elements, elements + count + 1);
  record->declaration = declaration;
  const int index = m_declarations.Add(record);
  if (index < 0) {
    declaration->Release();
    delete record;
    return false;
  }
  *handle = index;
  if (CDspStatistics* stats = CDspStatistics::Get()) ++stats->declarationsCreated;
  return true;
}

// An unknown handle leaves the declaration now on the device in place.
void CDspShaderManagerDX9::SetVertexDeclaration(int handle) {
  auto* record = static_cast<DeclarationRecord*>(m_declarations.Get(handle));
  if (record && m_device) m_device->SetVertexDeclaration(record->declaration);
}

// Points into the manager's own record, so it must not outlive that record; an unknown handle
// gives null.
const std::vector<D3DVERTEXELEMENT9>* CDspShaderManagerDX9::GetDeclarationElements(int handle) const {
  auto* record = static_cast<DeclarationRecord*>(m_declarations.Get(handle));
  return record ? &record->elements : nullptr;
}
