// Symbolic names of the results the layer gives.
#include "platform/d3d9/D3DX9.h"

// Maps a result code to its symbolic name through one switch and keeps no state. D3D_OK and S_OK
// are the same value, so plain success reads "S_OK" and a second label for it would not compile.
// Results are string literals that callers must not free; unlisted codes give "Unknown", never
// null.
const char* DXGetErrorString(HRESULT hr) {
  switch (hr) {
    case D3D_OK:
      return "S_OK";
    case S_FALSE:
      return "S_FALSE";
    case E_FAIL:
      return "E_FAIL";
    case E_OUTOFMEMORY:
      return "E_OUTOFMEMORY";
    case E_INVALIDARG:
      return "E_INVALIDARG";
    case D3DERR_INVALIDCALL:
      return "D3DERR_INVALIDCALL";
    case D3DERR_DEVICELOST:
      return "D3DERR_DEVICELOST";
    case D3DERR_DEVICENOTRESET:
      return "D3DERR_DEVICENOTRESET";
    case D3DERR_NOTAVAILABLE:
      return "D3DERR_NOTAVAILABLE";
    case D3DERR_OUTOFVIDEOMEMORY:
      return "D3DERR_OUTOFVIDEOMEMORY";
    case D3DERR_WRONGTEXTUREFORMAT:
      return "D3DERR_WRONGTEXTUREFORMAT";
    case D3DERR_NOTFOUND:
      return "D3DERR_NOTFOUND";
    case D3DERR_DRIVERINTERNALERROR:
      return "D3DERR_DRIVERINTERNALERROR";
    case D3DXERR_INVALIDDATA:
      return "D3DXERR_INVALIDDATA";
    case D3DXERR_INVALIDMESH:
      return "D3DXERR_INVALIDMESH";
    default:
      return "Unknown";
  }
}
