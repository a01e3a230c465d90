// The OpenGL 3.3 core face of the Direct3D 9 stand-in: the recording device with a renderer that draws
// through SDL2's GL context (Mesa's llvmpipe where there is no GPU).
#pragma once

#include <string>

#include "platform/d3d9/D3D9.h"

namespace D3D9GL {

struct Options {
  bool hiddenWindow = false;  // draw offscreen only (tests); the window still holds the context
  const char* title = "Emberfall";
};

// Makes Direct3DCreate9 build the GL face. Returns false when SDL's video cannot start here.
bool Install(const Options& options = Options());
void Uninstall();
// Whether Direct3DCreate9 builds the GL face now (Install succeeded and Uninstall has not run).
bool Installed();
// Whether SDL video and a GL 3.3 core context can be had (tries once and caches the answer).
bool Available();

// How the face finds the SDL window of the game's window handle; without it, or when it answers null,
// the face opens a window of its own.
using WindowResolver = void* (*)(D3DWINDOW window);
void SetWindowResolver(WindowResolver resolver);

// Compiles and links a pair of program texts (the GLSL a shader container carries) as the face does, on the
// current GL context; false with the driver's messages in log when either fails.
bool BuildProgram(const std::string& vertexGlsl, const std::string& pixelGlsl, std::string* log);

}  // namespace D3D9GL
