// Direct3DCreate9 and the choice of face.
#include "platform/d3d9/D3D9.h"

#include "platform/d3d9/recording/D3D9Recording.h"

namespace {
D3D9CreateFunction g_face = nullptr;
}

void D3D9SetFace(D3D9CreateFunction create) { g_face = create; }

IDirect3D9* Direct3DCreate9(UINT sdkVersion) {
  // The version test comes before the choice of face, so a mismatch yields null without running an
  // installed create function.
  if (sdkVersion != D3D_SDK_VERSION) return nullptr;
  if (g_face) return g_face();
  return D3D9Rec::CreateDirect3D(nullptr);
}
