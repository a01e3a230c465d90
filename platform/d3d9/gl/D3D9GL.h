// The OpenGL 3.3 core face of the Direct3D 9 stand-in: the recording device with a renderer that draws
// through SDL2's GL context (Mesa's llvmpipe where there is no GPU).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d9/D3D9.h"
#include "platform/d3d9/recording/D3D9Recording.h"

namespace D3D9GL {

struct Options {
  bool hiddenWindow = false;  // draw offscreen only (tests); the window still holds the context
  const char* title = "Emberfall";
  // The adapters are SDL's displays (DisplayAdapters) instead of the recording script's.
  bool adaptersFromDisplays = false;
};

// Makes Direct3DCreate9 build the GL face. Returns false when SDL's video cannot start here.
bool Install(const Options& options = Options());
void Uninstall();
// Whether Direct3DCreate9 builds the GL face now (Install succeeded and Uninstall has not run).
bool Installed();
// Whether SDL video and a GL 3.3 core context can be had (tries once and caches the answer).
bool Available();

// Off, the face keeps the recording device's log, state and resources but draws, clears, copies into and
// presents nothing of the back buffer on GL: frames nobody looks at cost no rasterising of the picture.
// Nor of a texture the frame makes anew (its first use in the frame clears the whole of it, or copies or
// draws from what is left out alone); drawing on a texture over what it held goes on, so that what the game
// keeps there from frame to frame stays whole. Back on, the next draws re-send the whole state.
void SetDrawing(bool on);
bool IsDrawing();
// From now on the face draws one frame in every `stride` presents and the frames saved as pictures with the
// one before each; the others are left undrawn as with SetDrawing(false). 1: every frame again.
void DrawEveryNthFrame(int stride);

// What the face has sent to GL since the process started: draws, state changes (bindings, switches, blend,
// depth, stencil, sampler and attribute settings) and uploads (uniforms, texture and buffer contents).
struct Counters {
  uint64_t draws = 0, stateChanges = 0, uploads = 0;
};
Counters GetCounters();

// How the face finds the SDL window of the game's window handle; without it, or when it answers null,
// the face opens a window of its own.
using WindowResolver = void* (*)(D3DWINDOW window);
void SetWindowResolver(WindowResolver resolver);

// One adapter per display SDL's video sees: the display's name, its modes (in SDL's order) in both display
// formats, shader model 3.0 and every colour format as a render target (A8R8G8B8 and R5G6B5 among them).
// Empty when SDL's video cannot start.
std::vector<D3D9Rec::AdapterScript> DisplayAdapters();

// Compiles and links a pair of program texts (the GLSL a shader container carries) as the face does, on the
// current GL context; false with the driver's messages in log when either fails.
bool BuildProgram(const std::string& vertexGlsl, const std::string& pixelGlsl, std::string* log);

}  // namespace D3D9GL
