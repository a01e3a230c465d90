// The recording device the stand-in's fuzz targets feed: made once per run, with a 16 x 16 back buffer.
#pragma once

#include "platform/d3d9/D3D9.h"
#include "platform/d3d9/recording/D3D9Recording.h"

// keepLog false: the device logs nothing, for targets that draw on every input of a long run.
inline IDirect3DDevice9* FuzzRecordingDevice(bool keepLog = true) {
  static IDirect3DDevice9* device = [keepLog] {
    if (!keepLog) D3D9Rec::CurrentScript().logEnabled = false;
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS pp;
    pp.BackBufferWidth = pp.BackBufferHeight = 16;
    IDirect3DDevice9* created = nullptr;
    d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &pp, &created);
    return created;
  }();
  return device;
}
