// The GL face: the recording device's state flushed into OpenGL 3.3 core at draw time.
//
// Direct3D 9 conventions are kept here in one place:
// - every target stores its rows top-down as Direct3D does, so clip-space y is flipped and the back
//   buffer is an offscreen target flipped once when presented;
// - depth runs 0..1 in clip space (z is mapped to GL's -1..1 in the vertex wrapper);
// - a pixel centre lies on integer coordinates (the wrapper moves geometry by half a pixel);
// - clockwise front faces: the cull mode names the winding seen on screen.
// Programs: a vertex program reads its constants from "uniform vec4 vc[256]", a pixel program from
// "pc[224]" and writes "oC0"; sampler register N is the uniform "sN" (vertex samplers "vsN"). Vertex
// inputs sit at fixed locations by usage: POSITION 0, BLENDWEIGHT 1, BLENDINDICES 2, NORMAL 3, COLOR0 4,
// COLOR1 5, TANGENT 6, BINORMAL 7, TEXCOORD0..5 8..13, BLENDWEIGHT1 14, POSITION1 15.
#include <SDL.h>
#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/d3d9/d3dx/D3DXPixels.h"
#include "platform/d3d9/gl/D3D9GL.h"
#include "platform/d3d9/gl/D3D9GLFunctions.h"
#include "platform/d3d9/recording/D3D9RecObjects.h"
#include "platform/d3d9/recording/D3D9RecScreenshots.h"
#include "platform/d3d9/recording/D3D9Recording.h"

namespace D3D9GL {

namespace {

Options g_options;
WindowResolver g_resolver = nullptr;
int g_available = -1;  // unknown, 0 no, 1 yes
bool g_drawing = true;
int g_drawStride = 1;
int64_t g_presents = 0;
Counters g_counters;

bool Load(Functions& f) { return f.Load(); }

}  // namespace

bool Functions::Load() {
  bool ok = true;
#define D3D9GL_LOAD(type, name)                                \
  name = reinterpret_cast<type>(SDL_GL_GetProcAddress(#name)); \
  if (!name) ok = false;
  D3D9GL_FUNCTIONS(D3D9GL_LOAD)
#undef D3D9GL_LOAD
  return ok;
}

namespace {

using D3D9Rec::BufferData;
using D3D9Rec::DeviceState;
using D3D9Rec::DrawRecord;
using D3D9Rec::Image;

struct GLImage {
  GLuint texture = 0;
  GLenum target = GL_TEXTURE_2D;
  uint32_t version = 0;
  bool depth = false;
  bool floating = false;
  // Drawn into since its mip levels were last made: a texture that makes its own levels makes them
  // again before it is next sampled.
  bool levelsStale = false;
  // The sampling parameters last set on it (wrap s, t, r, min and mag filter; 0: not yet set).
  GLint sampling[5] = {};
  // As a target, face by face: the frame it was last used in, and whether that frame's first use of it made
  // it anew (then it holds that frame's drawing alone).
  int64_t targetFrame[6] = {-1, -1, -1, -1, -1, -1};
  bool frameLocal[6] = {};
};

struct GLBuffer {
  GLuint buffer = 0;
  uint32_t version = 0;
};

struct Program {
  GLuint program = 0;
  GLint vc = -1, pc = -1, fix = -1, alpha = -1, clip = -1;
  bool ok = false;
  // The texture stages the program samples, a bit each (vertex samplers from bit 16).
  uint32_t samplers = 0;
  // The constants and small uniforms the program holds, as last sent: only rows that changed go again. The
  // rows of an array have consecutive locations where the driver says so (rowsConsecutive); otherwise the
  // whole array goes.
  float vcSent[256][4] = {}, pcSent[224][4] = {};
  bool constantsSent = false, rowsConsecutive = false;
  int vcRows = 256, pcRows = 224;  // the rows the program has (an array ends at its last used element)
  float fixSent[2] = {-1.0f, -1.0f}, alphaSent[2] = {-1.0f, -1.0f}, clipSent[4] = {};
  bool clipValid = false;
};

bool IsFloat(D3DFORMAT f) {
  return f == D3DFMT_R16F || f == D3DFMT_G16R16F || f == D3DFMT_A16B16G16R16F || f == D3DFMT_R32F ||
         f == D3DFMT_G32R32F || f == D3DFMT_A32B32G32R32F;
}

GLenum CompareFunction(DWORD f) {
  switch (f) {
    case D3DCMP_NEVER:
      return GL_NEVER;
    case D3DCMP_LESS:
      return GL_LESS;
    case D3DCMP_EQUAL:
      return GL_EQUAL;
    case D3DCMP_LESSEQUAL:
      return GL_LEQUAL;
    case D3DCMP_GREATER:
      return GL_GREATER;
    case D3DCMP_NOTEQUAL:
      return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL:
      return GL_GEQUAL;
    default:
      return GL_ALWAYS;
  }
}

GLenum BlendFactor(DWORD b) {
  switch (b) {
    case D3DBLEND_ZERO:
      return GL_ZERO;
    case D3DBLEND_ONE:
      return GL_ONE;
    case D3DBLEND_SRCCOLOR:
      return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR:
      return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA:
      return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA:
      return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA:
      return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA:
      return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR:
      return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR:
      return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_BLENDFACTOR:
      return GL_CONSTANT_COLOR;
    case D3DBLEND_INVBLENDFACTOR:
      return GL_ONE_MINUS_CONSTANT_COLOR;
    default:
      return GL_ONE;
  }
}

GLenum BlendEquation(DWORD op) {
  switch (op) {
    case D3DBLENDOP_SUBTRACT:
      return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT:
      return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN:
      return GL_MIN;
    case D3DBLENDOP_MAX:
      return GL_MAX;
    default:
      return GL_FUNC_ADD;
  }
}

GLenum StencilOperation(DWORD op) {
  switch (op) {
    case D3DSTENCILOP_ZERO:
      return GL_ZERO;
    case D3DSTENCILOP_REPLACE:
      return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT:
      return GL_INCR;
    case D3DSTENCILOP_DECRSAT:
      return GL_DECR;
    case D3DSTENCILOP_INVERT:
      return GL_INVERT;
    case D3DSTENCILOP_INCR:
      return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR:
      return GL_DECR_WRAP;
    default:
      return GL_KEEP;
  }
}

GLenum AddressMode(DWORD mode) {
  switch (mode) {
    case D3DTADDRESS_MIRROR:
      return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP:
      return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER:
      return GL_CLAMP_TO_BORDER;
    default:
      return GL_REPEAT;
  }
}

GLenum MinFilter(DWORD min, DWORD mip) {
  const bool linear = min == D3DTEXF_LINEAR || min == D3DTEXF_ANISOTROPIC;
  if (mip == D3DTEXF_NONE) return linear ? GL_LINEAR : GL_NEAREST;
  if (mip == D3DTEXF_POINT) return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
  return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
}

int AttributeLocation(uint8_t usage, uint8_t index) {
  switch (usage) {
    case D3DDECLUSAGE_POSITION:
      return index == 0 ? 0 : index == 1 ? 15 : -1;
    case D3DDECLUSAGE_BLENDWEIGHT:
      return index == 0 ? 1 : index == 1 ? 14 : -1;
    case D3DDECLUSAGE_BLENDINDICES:
      return index == 0 ? 2 : -1;
    case D3DDECLUSAGE_NORMAL:
      return index == 0 ? 3 : -1;
    case D3DDECLUSAGE_COLOR:
      return index < 2 ? 4 + index : -1;
    case D3DDECLUSAGE_TANGENT:
      return index == 0 ? 6 : -1;
    case D3DDECLUSAGE_BINORMAL:
      return index == 0 ? 7 : -1;
    case D3DDECLUSAGE_TEXCOORD:
      return index < 6 ? 8 + index : -1;
    default:
      return -1;
  }
}

std::string StripVersion(const std::string& source) {
  if (source.rfind("#version", 0) != 0) return source;
  const size_t end = source.find('\n');
  return end == std::string::npos ? std::string() : source.substr(end + 1);
}

// The whole GLSL the face compiles around a program's text: the constant files, and the wrapper that keeps
// Direct3D's clip space and alpha test.
std::string VertexProgramText(const std::string& glsl) {
  return "#version 330 core\nuniform vec4 vc[256];\nuniform vec4 ef_Fix;\nuniform vec4 ef_Clip;\n"
         "#define main ef_main\n" +
         StripVersion(glsl) +
         "\n#undef main\nvoid main() {\n  ef_main();\n  gl_ClipDistance[0] = dot(ef_Clip, gl_Position);\n"
         "  gl_Position.y = -gl_Position.y;\n"
         "  gl_Position.xy += ef_Fix.xy * gl_Position.w;\n  gl_Position.z = 2.0 * gl_Position.z - "
         "gl_Position.w;\n}\n";
}

std::string PixelProgramText(const std::string& glsl) {
  return "#version 330 core\nuniform vec4 pc[224];\nuniform vec4 ef_Alpha;\nlayout(location = 0) out vec4 "
         "oC0;\n"
         "#define main ef_main\n" +
         StripVersion(glsl) +
         "\n#undef main\nvoid main() {\n  ef_main();\n  int f = int(ef_Alpha.x);\n  float a = oC0.a, r = "
         "ef_Alpha.y;\n"
         "  if (f == 1 || (f == 2 && !(a < r)) || (f == 3 && a != r) || (f == 4 && !(a <= r)) ||\n"
         "      (f == 5 && !(a > r)) || (f == 6 && a == r) || (f == 7 && !(a >= r))) discard;\n}\n";
}

// A compiled shader object, or 0 with the driver's message added to log.
GLuint CompileShader(Functions& f, GLenum kind, const std::string& text, std::string* log) {
  const GLuint shader = f.glCreateShader(kind);
  const char* source = text.c_str();
  f.glShaderSource(shader, 1, &source, nullptr);
  f.glCompileShader(shader);
  GLint ok = 0;
  f.glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok) return shader;
  char info[2048] = {};
  f.glGetShaderInfoLog(shader, sizeof(info), nullptr, info);
  if (log) *log += info;
  f.glDeleteShader(shader);
  return 0;
}

class CGLRenderer : public D3D9Rec::Renderer {
 public:
  CGLRenderer() = default;
  ~CGLRenderer() override { Stop(); }

  bool Start(D3DWINDOW window, const D3DPRESENT_PARAMETERS& params, Image* backBuffer,
             Image* depthBuffer) override {
    // Mesa runs the driver's side of the GL calls on a thread of its own when asked (its software
    // rasteriser transforms the vertices there too): the game's main thread then only queues them. That
    // pays where a processor is free for that thread beside the rasteriser's: on two processors the harbour
    // fight drew fewer frames a second with it (9.8 against 11.5), on four more (14.5 against 8.6). A
    // setting of the user's own stands.
    cpu_set_t processors;
    CPU_ZERO(&processors);
    if (sched_getaffinity(0, sizeof(processors), &processors) == 0 && CPU_COUNT(&processors) >= 4)
      setenv("mesa_glthread", "true", 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    m_videoStarted = true;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    m_window = g_resolver ? static_cast<SDL_Window*>(g_resolver(window)) : nullptr;
    if (!m_window) {
      const Uint32 flags =
          SDL_WINDOW_OPENGL | (g_options.hiddenWindow ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
      m_window = SDL_CreateWindow(g_options.title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                  int(params.BackBufferWidth), int(params.BackBufferHeight), flags);
      m_ownWindow = m_window != nullptr;
    }
    if (!m_window) return false;
    m_context = SDL_GL_CreateContext(m_window);
    if (!m_context) return false;
    SDL_GL_MakeCurrent(m_window, m_context);
    SDL_GL_SetSwapInterval(params.PresentationInterval == D3DPRESENT_INTERVAL_ONE ? 1 : 0);
    if (!Load(gl)) return false;
    gl.glGenVertexArrays(1, &m_vao);
    (++g_counters.stateChanges, gl.glBindVertexArray)(m_vao);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    Resize(params, backBuffer, depthBuffer);
    return true;
  }

  void Stop() {
    if (m_context) {
      SDL_GL_MakeCurrent(m_window, m_context);
      // The images may be gone already; only the GL objects are freed here.
      for (auto& [image, data] : m_images) gl.glDeleteTextures(1, &data.texture);
      for (auto& [key, fbo] : m_framebuffers) gl.glDeleteFramebuffers(1, &fbo);
      for (auto& [data, buffer] : m_buffers) gl.glDeleteBuffers(1, &buffer.buffer);
      for (auto& [key, program] : m_programs)
        if (program.program) gl.glDeleteProgram(program.program);
      if (m_vao) gl.glDeleteVertexArrays(1, &m_vao);
      SDL_GL_DeleteContext(m_context);
    }
    m_images.clear();
    m_framebuffers.clear();
    m_buffers.clear();
    m_programs.clear();
    m_context = nullptr;
    if (m_ownWindow && m_window) SDL_DestroyWindow(m_window);
    m_window = nullptr;
    if (m_videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    m_videoStarted = false;
  }

  void Resize(const D3DPRESENT_PARAMETERS& params, Image* backBuffer, Image* depthBuffer) override {
    m_backBuffer = backBuffer;
    m_depthBuffer = depthBuffer;
    m_width = params.BackBufferWidth;
    m_height = params.BackBufferHeight;
    if (m_ownWindow && m_window) {
      SDL_SetWindowFullscreen(m_window, params.Windowed ? 0 : SDL_WINDOW_FULLSCREEN);
      SDL_SetWindowSize(m_window, int(m_width), int(m_height));
    }
    m_lastTarget = {nullptr, nullptr, 0};
  }

  void SetGammaRamp(const D3DGAMMARAMP& ramp) override {
    // Windows that cannot take a ramp (offscreen, some X servers) simply keep theirs.
    if (m_window && !g_options.hiddenWindow)
      SDL_SetWindowGammaRamp(m_window, ramp.red, ramp.green, ramp.blue);
  }

  bool IsDrawing() const override { return g_drawing; }

  bool GetWindowClientSize(D3DWINDOW window, int* width, int* height) override {
    SDL_Window* sdl = m_window;
    if (!sdl && g_resolver) sdl = static_cast<SDL_Window*>(g_resolver(window));
    if (!sdl) return false;
    SDL_GetWindowSize(sdl, width, height);
    return true;
  }

  void Clear(DeviceState& state, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override {
    Image* target = TargetImage(state);
    if (LeftOut(target, TargetFace(state), [&] { return WholeClear(state, target, flags); })) return;
    if (!BindTarget(target, DepthImage(state), TargetFace(state))) return;
    const D3DVIEWPORT9& vp = state.viewport;
    (++g_counters.stateChanges, gl.glEnable)(GL_SCISSOR_TEST);
    (++g_counters.stateChanges, gl.glScissor)(GLint(vp.X), GLint(vp.Y), GLsizei(vp.Width),
                                              GLsizei(vp.Height));
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) {
      (++g_counters.stateChanges, gl.glColorMask)(1, 1, 1, 1);
      (++g_counters.stateChanges, gl.glClearColor)(((color >> 16) & 255) / 255.0f,
                                                   ((color >> 8) & 255) / 255.0f, (color & 255) / 255.0f,
                                                   (color >> 24) / 255.0f);
      mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_ZBUFFER) {
      (++g_counters.stateChanges, gl.glDepthMask)(1);
      (++g_counters.stateChanges, gl.glClearDepth)(z);
      mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_STENCIL) {
      (++g_counters.stateChanges, gl.glStencilMask)(0xFF);
      (++g_counters.stateChanges, gl.glClearStencil)(GLint(stencil));
      mask |= GL_STENCIL_BUFFER_BIT;
    }
    (++g_counters.stateChanges, gl.glClear)(mask);
    if (target) MarkDrawn(target);
    state.dirty |= D3D9Rec::kDirtyRenderStates | D3D9Rec::kDirtyScissor;
    ForgetAppliedStates();
  }

  void Draw(DeviceState& state, const DrawRecord& draw) override {
    Image* target = TargetImage(state);
    Program* program = ProgramFor(state.vertexShader, state.pixelShader);
    if (!program) return;
    if (LeftOut(target, TargetFace(state), [&] { return SamplesOnlyLeftOut(state, program->samplers); }))
      return;
    if (!BindTarget(target, DepthImage(state), TargetFace(state))) return;
    UseProgram(program->program);
    m_lastProgram = program;
    if (state.dirty & D3D9Rec::kDirtyViewport) {
      const D3DVIEWPORT9& vp = state.viewport;
      const GLint viewport[4] = {GLint(vp.X), GLint(vp.Y), GLint(vp.Width), GLint(vp.Height)};
      if (!m_viewportValid || std::memcmp(viewport, m_viewport, sizeof(viewport)) != 0) {
        (++g_counters.stateChanges, gl.glViewport)(viewport[0], viewport[1], viewport[2], viewport[3]);
        std::memcpy(m_viewport, viewport, sizeof(viewport));
      }
      if (!m_viewportValid || m_depthRange[0] != vp.MinZ || m_depthRange[1] != vp.MaxZ) {
        (++g_counters.stateChanges, gl.glDepthRange)(vp.MinZ, vp.MaxZ);
        m_depthRange[0] = vp.MinZ;
        m_depthRange[1] = vp.MaxZ;
      }
      m_viewportValid = true;
    }
    if (state.dirty & (D3D9Rec::kDirtyRenderStates | D3D9Rec::kDirtyScissor)) ApplyRenderStates(state);
    // Each program keeps its uniforms: what it holds already is not sent again.
    SendRows(*program, program->vc, program->vcSent, state.vertexConstants, 256, true);
    SendRows(*program, program->pc, program->pcSent, state.pixelConstants, 224, false);
    program->constantsSent = true;
    const D3DVIEWPORT9& vp = state.viewport;
    const float fix[2] = {vp.Width ? 1.0f / float(vp.Width) : 0.0f,
                          vp.Height ? 1.0f / float(vp.Height) : 0.0f};
    if (std::memcmp(fix, program->fixSent, sizeof(fix)) != 0) {
      (++g_counters.uploads, gl.glUniform4f)(program->fix, fix[0], fix[1], 0.0f, 0.0f);
      std::memcpy(program->fixSent, fix, sizeof(fix));
    }
    const DWORD* rs = state.renderStates;
    const float alpha[2] = {rs[D3DRS_ALPHATESTENABLE] ? float(rs[D3DRS_ALPHAFUNC]) : 0.0f,
                            float(rs[D3DRS_ALPHAREF] & 255) / 255.0f};
    if (std::memcmp(alpha, program->alphaSent, sizeof(alpha)) != 0) {
      (++g_counters.uploads, gl.glUniform4f)(program->alpha, alpha[0], alpha[1], 0.0f, 0.0f);
      std::memcpy(program->alphaSent, alpha, sizeof(alpha));
    }
    // Clip plane 0 is given in Direct3D's clip space, where the wrapper measures it. Switched off, the
    // program gets a zero plane: it keeps the plane of its last clipped draw, and the rasteriser does not
    // reliably ignore a distance that is written but switched off, while a zero plane keeps every vertex.
    static const float kKeepAll[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const bool clipped = (rs[D3DRS_CLIPPLANEENABLE] & 1) != 0;
    if (m_clipEnabled != int(clipped)) {
      if (clipped)
        (++g_counters.stateChanges, gl.glEnable)(GL_CLIP_DISTANCE0);
      else
        (++g_counters.stateChanges, gl.glDisable)(GL_CLIP_DISTANCE0);
      m_clipEnabled = int(clipped);
    }
    const float* plane = clipped ? state.clipPlane : kKeepAll;
    if (!program->clipValid || std::memcmp(plane, program->clipSent, sizeof(program->clipSent)) != 0) {
      (++g_counters.uploads, gl.glUniform4fv)(program->clip, 1, plane);
      std::memcpy(program->clipSent, plane, sizeof(program->clipSent));
      program->clipValid = true;
    }
    BindTextures(state);
    if (!BindAttributes(state, draw)) return;
    state.dirty = 0;

    GLenum mode = GL_TRIANGLES;
    GLsizei count = GLsizei(draw.primitiveCount * 3);
    switch (draw.type) {
      case D3DPT_TRIANGLESTRIP:
        mode = GL_TRIANGLE_STRIP, count = GLsizei(draw.primitiveCount + 2);
        break;
      case D3DPT_TRIANGLEFAN:
        mode = GL_TRIANGLE_FAN, count = GLsizei(draw.primitiveCount + 2);
        break;
      case D3DPT_LINELIST:
        mode = GL_LINES, count = GLsizei(draw.primitiveCount * 2);
        break;
      case D3DPT_LINESTRIP:
        mode = GL_LINE_STRIP, count = GLsizei(draw.primitiveCount + 1);
        break;
      case D3DPT_POINTLIST:
        mode = GL_POINTS, count = GLsizei(draw.primitiveCount);
        break;
      default:
        break;
    }
    if (draw.indexed) {
      BufferData* indices = D3D9Rec::BufferOf(state.indices);
      if (!indices) return;
      const GLBuffer& buffer = Upload(indices, GL_ELEMENT_ARRAY_BUFFER);
      BindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer.buffer);
      const bool wide = indices->format == D3DFMT_INDEX32;
      const size_t offset = size_t(draw.startIndex) * (wide ? 4 : 2);
      if (offset + size_t(count) * (wide ? 4 : 2) > indices->bytes.size()) return;
      (++g_counters.draws, gl.glDrawElementsBaseVertex)(
          mode, count, wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(offset),
          draw.baseVertex);
    } else {
      (++g_counters.draws, gl.glDrawArrays)(mode, GLint(draw.startVertex), count);
    }
    if (target) MarkDrawn(target);
  }

  void Present() override {
    PresentBackBuffer();
    ++m_frame;
    // Whether the next frame is drawn. The one before a saved frame is drawn too: what a frame leaves in
    // the targets (a copy of the back buffer among them) is there for the next. The device counts this
    // present after the face: to it the next frame is two presents ahead.
    if (g_drawStride > 1)
      g_drawing = ++g_presents % g_drawStride == 0 || D3D9Rec::FrameSavedAt(2) || D3D9Rec::FrameSavedAt(3);
  }

  void PresentBackBuffer() {
    if (!g_drawing) return;
    if (!m_context || !m_backBuffer) return;
    if (!BindTarget(m_backBuffer, nullptr, 0)) return;
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(m_window, &w, &h);
    (++g_counters.stateChanges, gl.glBindFramebuffer)(GL_READ_FRAMEBUFFER, m_boundFramebuffer);
    (++g_counters.stateChanges, gl.glBindFramebuffer)(GL_DRAW_FRAMEBUFFER, 0);
    (++g_counters.stateChanges, gl.glDisable)(GL_SCISSOR_TEST);
    (++g_counters.stateChanges, gl.glBlitFramebuffer)(0, 0, GLint(m_width), GLint(m_height), 0, h, w, 0,
                                                      GL_COLOR_BUFFER_BIT, GL_LINEAR);
    SDL_GL_SwapWindow(m_window);
    m_lastTarget = {nullptr, nullptr, 0};
    ForgetAppliedStates();
  }

  void StretchRect(Image* source, UINT sourceFace, const RECT& sr, Image* dest, UINT destFace, const RECT& dr,
                   bool linear) override {
    if (LeftOut(dest, destFace, [&] { return IsLeftOut(source); })) return;
    GLuint from = FramebufferFor(source, nullptr, sourceFace), to = FramebufferFor(dest, nullptr, destFace);
    if (!from || !to) return;
    (++g_counters.stateChanges, gl.glBindFramebuffer)(GL_READ_FRAMEBUFFER, from);
    (++g_counters.stateChanges, gl.glBindFramebuffer)(GL_DRAW_FRAMEBUFFER, to);
    (++g_counters.stateChanges, gl.glDisable)(GL_SCISSOR_TEST);
    (++g_counters.stateChanges, gl.glBlitFramebuffer)(sr.left, sr.top, sr.right, sr.bottom, dr.left, dr.top,
                                                      dr.right, dr.bottom, GL_COLOR_BUFFER_BIT,
                                                      linear ? GL_LINEAR : GL_NEAREST);
    m_lastTarget = {nullptr, nullptr, 0};
    ForgetAppliedStates();
  }

  void Download(Image* image) override {
    if (!m_context || !image || image->planes.empty()) return;
    for (UINT face = 0; face < image->faces; ++face) {
      GLuint fbo = FramebufferFor(image, nullptr, face);
      if (!fbo) return;
      (++g_counters.stateChanges, gl.glBindFramebuffer)(GL_READ_FRAMEBUFFER, fbo);
      Image::Level& plane = image->At(face, 0);
      if (image->format == D3DFMT_A8R8G8B8 || image->format == D3DFMT_X8R8G8B8) {
        gl.glReadPixels(0, 0, GLsizei(plane.width), GLsizei(plane.height), GL_BGRA, GL_UNSIGNED_BYTE,
                        plane.bytes.data());
      } else {
        std::vector<D3DXPixels::Rgba> pixels(size_t(plane.width) * plane.height);
        gl.glReadPixels(0, 0, GLsizei(plane.width), GLsizei(plane.height), GL_RGBA, GL_FLOAT, pixels.data());
        D3DXPixels::Encode(image->format, pixels, plane.width, plane.height, plane.bytes.data(), plane.pitch);
      }
    }
    m_lastTarget = {nullptr, nullptr, 0};
  }

  void ForgetImage(Image* image) override {
    const auto it = m_images.find(image);
    if (it == m_images.end()) return;
    if (m_context) {
      for (auto f = m_framebuffers.begin(); f != m_framebuffers.end();) {
        if (std::get<0>(f->first) == image || std::get<1>(f->first) == image) {
          gl.glDeleteFramebuffers(1, &f->second);
          f = m_framebuffers.erase(f);
        } else {
          ++f;
        }
      }
      gl.glDeleteTextures(1, &it->second.texture);
      // Deleted, it leaves every unit that held it.
      for (DWORD unit = 0; unit <= kScratchUnit; ++unit)
        if (m_boundTextures[unit] == it->second.texture) m_boundTextures[unit] = 0;
    }
    image->rendererData = nullptr;
    m_images.erase(it);
    m_lastTarget = {nullptr, nullptr, 0};
  }

  void ForgetObject(const void* object) override {
    const auto buffer = m_buffers.find(static_cast<const BufferData*>(object));
    if (buffer != m_buffers.end()) {
      if (m_context) gl.glDeleteBuffers(1, &buffer->second.buffer);
      // Deleted, it leaves its bindings and the vertex array's pointers.
      const GLuint name = buffer->second.buffer;
      if (m_arrayBuffer == name) m_arrayBuffer = 0;
      if (m_elementBuffer == name) m_elementBuffer = 0;
      for (SAttribute& attribute : m_attributes)
        if (attribute.buffer == name) attribute = SAttribute();
      m_buffers.erase(buffer);
      return;
    }
    for (auto p = m_programs.begin(); p != m_programs.end();) {
      if (p->first.first == object || p->first.second == object) {
        if (m_context && p->second.program) gl.glDeleteProgram(p->second.program);
        if (m_usedProgram == p->second.program) m_usedProgram = 0;
        if (&p->second == m_lastProgram) m_lastProgram = nullptr;
        p = m_programs.erase(p);
      } else {
        ++p;
      }
    }
  }

 private:
  void UseProgram(GLuint program) {
    if (program == m_usedProgram) return;
    (++g_counters.stateChanges, gl.glUseProgram)(program);
    m_usedProgram = program;
  }

  void BindBuffer(GLenum target, GLuint buffer) {
    GLuint& bound = target == GL_ELEMENT_ARRAY_BUFFER ? m_elementBuffer : m_arrayBuffer;
    if (bound == buffer) return;
    (++g_counters.stateChanges, gl.glBindBuffer)(target, buffer);
    bound = buffer;
  }

  // The unit is chosen each time it is needed (a binding or a parameter to set): what is active otherwise is
  // not the face's to know.
  void ActiveUnit(DWORD unit) { (++g_counters.stateChanges, gl.glActiveTexture)(GL_TEXTURE0 + unit); }

  // A unit holds one texture of each target; the face keeps one bound per unit, of one target.
  void BindUnitTexture(DWORD unit, GLenum target, GLuint texture) {
    if (m_boundTextures[unit] == texture && m_boundTargets[unit] == target) return;
    ActiveUnit(unit);
    if (m_boundTextures[unit] && m_boundTargets[unit] != target)
      (++g_counters.stateChanges, gl.glBindTexture)(m_boundTargets[unit], 0);
    (++g_counters.stateChanges, gl.glBindTexture)(target, texture);
    m_boundTextures[unit] = texture;
    m_boundTargets[unit] = target;
  }

  // The constant rows that differ from what the program holds, as one range from the first to the last.
  void SendRows(Program& program, GLint location, float (*sent)[4], const float (*rows)[4], int size,
                bool vertex) {
    if (location < 0) return;
    const int count = vertex ? program.vcRows : program.pcRows;
    if (!program.rowsConsecutive) {
      if (program.constantsSent && std::memcmp(sent, rows, sizeof(float) * 4 * size_t(size)) == 0) return;
      (++g_counters.uploads, gl.glUniform4fv)(location, size, &rows[0][0]);
      std::memcpy(sent, rows, sizeof(float) * 4 * size_t(size));
      return;
    }
    int first = 0, last = count - 1;
    if (program.constantsSent) {
      while (first < count && std::memcmp(sent[first], rows[first], sizeof(float) * 4) == 0) ++first;
      if (first == count) return;
      while (last > first && std::memcmp(sent[last], rows[last], sizeof(float) * 4) == 0) --last;
    }
    if (count == 0) return;
    (++g_counters.uploads, gl.glUniform4fv)(location + first, last - first + 1, &rows[first][0]);
    std::memcpy(sent[first], rows[first], sizeof(float) * 4 * size_t(last - first + 1));
  }

  // What GL state the face set behind the caches' back (clears, copies, presents): sent again next draw.
  void ForgetAppliedStates() {
    m_statesValid = false;
    m_appliedValid = false;
  }

  Image* TargetImage(DeviceState& state) { return D3D9Rec::ImageOf(state.renderTargets[0]); }
  Image* DepthImage(DeviceState& state) { return D3D9Rec::ImageOf(state.depthStencil); }
  // The cube face a target surface stands for (0 for other surfaces).
  UINT TargetFace(DeviceState& state) {
    UINT face = 0;
    D3D9Rec::SurfaceFaceLevel(state.renderTargets[0], &face, nullptr);
    return face;
  }

  // Whether a clear, draw or copy into the target is left out. On a frame nobody sees, the back buffer is
  // not drawn, nor a target whose first use in the frame makes it anew (`fresh`): a clear of the whole of
  // it, or a copy or draw of what is left out itself. It holds that frame's drawing alone, which the next
  // frame anybody sees (and the one before it) draws again. A target the frame draws on over what it held
  // is drawn, so that what the game keeps there stays whole. `fresh` is asked at the first use alone.
  template <class Fresh>
  bool LeftOut(Image* target, UINT face, const Fresh& fresh) {
    if (g_drawing || !target) return false;
    if (target == m_backBuffer) return true;
    GLImage& data = Texture(target);
    const UINT f = face < 6 ? face : 0;
    if (data.targetFrame[f] != m_frame) {
      data.targetFrame[f] = m_frame;
      data.frameLocal[f] = fresh();
    }
    return data.frameLocal[f];
  }
  // Whether LeftOut has left the image out in this frame (a cube by its first face).
  bool IsLeftOut(Image* image) {
    if (g_drawing || !image) return false;
    if (image == m_backBuffer) return true;
    const auto it = m_images.find(image);
    return it != m_images.end() && it->second.targetFrame[0] == m_frame && it->second.frameLocal[0];
  }
  // Whether the draw samples textures and every one of them is left out in this frame. Only the stages the
  // program samples count: a texture an earlier draw left on another stage is not read.
  bool SamplesOnlyLeftOut(const DeviceState& state, uint32_t sampled) {
    if (g_drawing) return false;
    bool any = false;
    for (DWORD unit = 0; unit < D3DSAMPLER_COUNT; ++unit) {
      if ((sampled >> unit & 1u) == 0) continue;
      Image* image = D3D9Rec::ImageOf(state.textures[unit]);
      if (!image) continue;
      if (!IsLeftOut(image)) return false;
      any = true;
    }
    return any;
  }
  // Whether the clear sets every pixel of the target's colour.
  static bool WholeClear(const DeviceState& state, Image* target, DWORD flags) {
    if (!target || !(flags & D3DCLEAR_TARGET) || target->planes.empty()) return false;
    const D3DVIEWPORT9& vp = state.viewport;
    return vp.X == 0 && vp.Y == 0 && vp.Width >= target->planes[0].width &&
           vp.Height >= target->planes[0].height;
  }

  void MarkDrawn(Image* target) {
    target->gpuNewer = true;
    if (target->usage & D3DUSAGE_AUTOGENMIPMAP) Texture(target).levelsStale = true;
  }

  GLImage& Texture(Image* image) {
    auto [it, fresh] = m_images.try_emplace(image);
    GLImage& data = it->second;
    if (fresh) {
      gl.glGenTextures(1, &data.texture);
      data.target = image->type == D3DRTYPE_CUBETEXTURE     ? GL_TEXTURE_CUBE_MAP
                    : image->type == D3DRTYPE_VOLUMETEXTURE ? GL_TEXTURE_3D
                                                            : GL_TEXTURE_2D;
      data.depth = D3DGetFormatInfo(image->format).depth;
      data.floating = IsFloat(image->format);
      image->rendererData = &data;
      Upload(image, data, true);
    }
    return data;
  }

  // Uploads the image's bytes when the CPU side changed them since the last upload.
  void Upload(Image* image, GLImage& data, bool force) {
    if (!force && (data.version == image->version || image->gpuNewer)) return;
    data.version = image->version;
    // On the unit the texture is about to be bound to, or on one no draw samples: never on a unit an earlier
    // stage of the same draw was given.
    ActiveUnit(m_uploadUnit);
    BindUnitTexture(m_uploadUnit, data.target, data.texture);
    const bool autoMips = (image->usage & D3DUSAGE_AUTOGENMIPMAP) != 0;
    (++g_counters.stateChanges, gl.glTexParameteri)(data.target, GL_TEXTURE_BASE_LEVEL, 0);
    (++g_counters.stateChanges, gl.glTexParameteri)(data.target, GL_TEXTURE_MAX_LEVEL,
                                                    autoMips ? 1000 : GLint(image->levels - 1));
    if (image->format == D3DFMT_X8R8G8B8)
      (++g_counters.stateChanges, gl.glTexParameteri)(data.target, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    for (UINT face = 0; face < image->faces; ++face) {
      for (UINT level = 0; level < image->levels; ++level) {
        Image::Level& plane = image->At(face, level);
        const GLenum target =
            data.target == GL_TEXTURE_CUBE_MAP ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face) : data.target;
        const GLsizei w = GLsizei(plane.width), h = GLsizei(plane.height), d = GLsizei(plane.depth);
        if (data.depth) {
          (++g_counters.uploads, gl.glTexImage2D)(target, GLint(level), GL_DEPTH24_STENCIL8, w, h, 0,
                                                  GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, nullptr);
          continue;
        }
        const void* pixels = plane.bytes.data();
        GLenum internal = GL_RGBA8, format = GL_BGRA, type = GL_UNSIGNED_BYTE;
        std::vector<D3DXPixels::Rgba> decoded;
        std::vector<uint8_t> bytes;
        if (image->format != D3DFMT_A8R8G8B8 && image->format != D3DFMT_X8R8G8B8) {
          std::vector<D3DXPixels::Rgba> one;
          for (UINT z = 0; z < plane.depth; ++z) {
            if (!D3DXPixels::Decode(image->format, plane.bytes.data() + size_t(z) * plane.slicePitch,
                                    plane.pitch, plane.width, plane.height, &one))
              one.assign(size_t(plane.width) * plane.height, D3DXPixels::Rgba{0, 0, 0, 1});
            decoded.insert(decoded.end(), one.begin(), one.end());
          }
          if (data.floating) {
            internal = GL_RGBA32F, format = GL_RGBA, type = GL_FLOAT;
            pixels = decoded.data();
          } else {
            bytes.resize(decoded.size() * 4);
            for (size_t i = 0; i < decoded.size(); ++i) {
              const float c[4] = {decoded[i].r, decoded[i].g, decoded[i].b, decoded[i].a};
              for (int k = 0; k < 4; ++k)
                bytes[i * 4 + size_t(k)] = uint8_t(std::clamp(c[k], 0.0f, 1.0f) * 255.0f + 0.5f);
            }
            internal = GL_RGBA8, format = GL_RGBA, type = GL_UNSIGNED_BYTE;
            pixels = bytes.data();
          }
        }
        if (data.target == GL_TEXTURE_3D)
          (++g_counters.uploads, gl.glTexImage3D)(target, GLint(level), GLint(internal), w, h, d, 0, format,
                                                  type, pixels);
        else
          (++g_counters.uploads, gl.glTexImage2D)(target, GLint(level), GLint(internal), w, h, 0, format,
                                                  type, pixels);
      }
    }
    if (autoMips && !data.depth) (++g_counters.uploads, gl.glGenerateMipmap)(data.target);
  }

  const GLBuffer& Upload(BufferData* data, GLenum target) {
    auto [it, fresh] = m_buffers.try_emplace(data);
    GLBuffer& buffer = it->second;
    if (fresh) gl.glGenBuffers(1, &buffer.buffer);
    if (fresh || buffer.version != data->version) {
      BindBuffer(target, buffer.buffer);
      // Only what was written since the last upload goes over, so many small locks stay cheap.
      if (fresh || data->dirtyEnd > data->bytes.size()) {
        (++g_counters.uploads, gl.glBufferData)(target, GLsizeiptr(data->bytes.size()), data->bytes.data(),
                                                GL_DYNAMIC_DRAW);
      } else if (data->dirtyEnd > data->dirtyBegin) {
        (++g_counters.uploads, gl.glBufferSubData)(target, GLintptr(data->dirtyBegin),
                                                   GLsizeiptr(data->dirtyEnd - data->dirtyBegin),
                                                   data->bytes.data() + data->dirtyBegin);
      }
      data->dirtyBegin = data->dirtyEnd = 0;
      buffer.version = data->version;
    }
    return buffer;
  }

  GLuint FramebufferFor(Image* color, Image* depth, UINT face) {
    if (!m_context || (!color && !depth)) return 0;
    if (!color || color->type != D3DRTYPE_CUBETEXTURE || face > 5) face = 0;
    const auto key = std::make_tuple(color, depth, face);
    const auto it = m_framebuffers.find(key);
    if (it != m_framebuffers.end()) {
      if (color) Upload(color, Texture(color), false);
      return it->second;
    }
    GLuint fbo = 0;
    gl.glGenFramebuffers(1, &fbo);
    (++g_counters.stateChanges, gl.glBindFramebuffer)(GL_FRAMEBUFFER, fbo);
    if (color) {
      GLImage& texture = Texture(color);
      const GLenum target = texture.target == GL_TEXTURE_CUBE_MAP
                                ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face)
                                : GL_TEXTURE_2D;
      gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, texture.texture, 0);
    }
    if (depth) {
      GLImage& texture = Texture(depth);
      gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, texture.texture,
                                0);
    }
    if (gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      gl.glDeleteFramebuffers(1, &fbo);
      return 0;
    }
    m_framebuffers[key] = fbo;
    return fbo;
  }

  bool BindTarget(Image* color, Image* depth, UINT face) {
    if (!m_context) return false;
    if (depth && color &&
        (depth->planes[0].width < color->planes[0].width ||
         depth->planes[0].height < color->planes[0].height))
      depth = nullptr;  // a smaller depth surface cannot serve this target
    const auto key = std::make_tuple(color, depth, face);
    if (m_lastTarget == key && m_boundFramebuffer) return true;
    const GLuint fbo = FramebufferFor(color, depth, face);
    if (!fbo) return false;
    (++g_counters.stateChanges, gl.glBindFramebuffer)(GL_FRAMEBUFFER, fbo);
    m_boundFramebuffer = fbo;
    m_lastTarget = key;
    return true;
  }

  Program* ProgramFor(IDirect3DVertexShader9* vs, IDirect3DPixelShader9* ps) {
    if (!vs || !ps) return nullptr;
    const auto key = std::make_pair(static_cast<const void*>(vs), static_cast<const void*>(ps));
    const auto it = m_programs.find(key);
    if (it != m_programs.end()) return it->second.ok ? &it->second : nullptr;
    Program& program = m_programs[key];
    const std::string* vsText = D3D9Rec::ShaderSource(vs);
    const std::string* psText = D3D9Rec::ShaderSource(ps);
    if (!vsText || !psText) return nullptr;
    const GLuint v = Compile(GL_VERTEX_SHADER, VertexProgramText(*vsText)),
                 p = Compile(GL_FRAGMENT_SHADER, PixelProgramText(*psText));
    if (!v || !p) {
      if (v) gl.glDeleteShader(v);
      if (p) gl.glDeleteShader(p);
      return nullptr;
    }
    program.program = gl.glCreateProgram();
    gl.glAttachShader(program.program, v);
    gl.glAttachShader(program.program, p);
    gl.glLinkProgram(program.program);
    gl.glDeleteShader(v);
    gl.glDeleteShader(p);
    GLint linked = 0;
    gl.glGetProgramiv(program.program, GL_LINK_STATUS, &linked);
    if (!linked) {
      char log[1024] = {};
      gl.glGetProgramInfoLog(program.program, sizeof(log), nullptr, log);
      std::fprintf(stderr, "d3d9 gl: link failed: %s\n", log);
      return nullptr;
    }
    UseProgram(program.program);
    program.vc = gl.glGetUniformLocation(program.program, "vc");
    program.pc = gl.glGetUniformLocation(program.program, "pc");
    program.fix = gl.glGetUniformLocation(program.program, "ef_Fix");
    program.alpha = gl.glGetUniformLocation(program.program, "ef_Alpha");
    program.clip = gl.glGetUniformLocation(program.program, "ef_Clip");
    char name[16];
    for (int unit = 0; unit < 16; ++unit) {
      std::snprintf(name, sizeof(name), "s%d", unit);
      const GLint at = gl.glGetUniformLocation(program.program, name);
      if (at < 0) continue;
      (++g_counters.uploads, gl.glUniform1i)(at, unit);
      program.samplers |= 1u << unit;
    }
    for (int unit = 0; unit < 4; ++unit) {
      std::snprintf(name, sizeof(name), "vs%d", unit);
      const GLint at = gl.glGetUniformLocation(program.program, name);
      if (at < 0) continue;
      (++g_counters.uploads, gl.glUniform1i)(at, 16 + unit);
      program.samplers |= 1u << (16 + unit);
    }
    // Whether the rows of the constant arrays sit at consecutive locations, so that a part of an array can
    // go, and how many rows each has (the driver drops the rows after the last one the program reads).
    program.rowsConsecutive = true;
    const auto rows = [&](const char* array, GLint first, int size, int& count) {
      count = first < 0 ? 0 : size;
      for (int row = 1; row < size && first >= 0; ++row) {
        std::snprintf(name, sizeof(name), "%s[%d]", array, row);
        const GLint at = gl.glGetUniformLocation(program.program, name);
        if (at == first + row) continue;
        if (at < 0)
          count = row;
        else
          program.rowsConsecutive = false, count = size;
        break;
      }
    };
    rows("vc", program.vc, 256, program.vcRows);
    rows("pc", program.pc, 224, program.pcRows);
    program.ok = true;
    m_lastProgram = nullptr;
    return &program;
  }

  GLuint Compile(GLenum kind, const std::string& source) {
    std::string log;
    const GLuint shader = CompileShader(gl, kind, source, &log);
    if (!shader) std::fprintf(stderr, "d3d9 gl: compile failed: %s\n", log.c_str());
    return shader;
  }

  void ApplyRenderStates(const DeviceState& state) {
    const DWORD* rs = state.renderStates;
    // Each group of GL state goes only when one of its render states changed since it was last applied.
    const auto changed = [&](std::initializer_list<D3DRENDERSTATETYPE> states) {
      if (!m_appliedValid) return true;
      for (D3DRENDERSTATETYPE st : states)
        if (m_appliedStates[st] != rs[st]) return true;
      return false;
    };
    const bool blend = changed({D3DRS_ALPHABLENDENABLE, D3DRS_SEPARATEALPHABLENDENABLE, D3DRS_SRCBLEND,
                                D3DRS_DESTBLEND, D3DRS_SRCBLENDALPHA, D3DRS_DESTBLENDALPHA, D3DRS_BLENDOP,
                                D3DRS_BLENDOPALPHA, D3DRS_BLENDFACTOR});
    const bool depth = changed({D3DRS_ZENABLE, D3DRS_ZWRITEENABLE, D3DRS_ZFUNC});
    const bool cull = changed({D3DRS_CULLMODE});
    const bool stencil =
        changed({D3DRS_STENCILENABLE, D3DRS_STENCILFUNC, D3DRS_STENCILREF, D3DRS_STENCILMASK,
                 D3DRS_STENCILFAIL, D3DRS_STENCILZFAIL, D3DRS_STENCILPASS, D3DRS_STENCILWRITEMASK});
    const bool colour = changed({D3DRS_COLORWRITEENABLE});
    const RECT& r = state.scissor;
    const bool scissor = changed({D3DRS_SCISSORTESTENABLE}) ||
                         (rs[D3DRS_SCISSORTESTENABLE] && std::memcmp(&r, &m_appliedScissor, sizeof(r)) != 0);
    const bool fill = changed({D3DRS_FILLMODE});
    const bool bias = changed({D3DRS_DEPTHBIAS, D3DRS_SLOPESCALEDEPTHBIAS});
    std::memcpy(m_appliedStates, rs, sizeof(m_appliedStates));
    m_appliedScissor = r;
    m_appliedValid = true;
    if (blend) ApplyBlend(rs);
    if (depth) ApplyDepth(rs);
    if (cull) ApplyCull(rs);
    if (stencil) ApplyStencil(rs);
    if (colour) ApplyColourWrite(rs);
    if (scissor) ApplyScissor(rs, r);
    if (fill) ApplyFill(rs);
    if (bias) ApplyBias(rs);
    m_statesValid = true;
  }

  void ApplyBlend(const DWORD* rs) {
    if (rs[D3DRS_ALPHABLENDENABLE]) {
      (++g_counters.stateChanges, gl.glEnable)(GL_BLEND);
      const bool separate = rs[D3DRS_SEPARATEALPHABLENDENABLE] != 0;
      (++g_counters.stateChanges, gl.glBlendFuncSeparate)(
          BlendFactor(rs[D3DRS_SRCBLEND]), BlendFactor(rs[D3DRS_DESTBLEND]),
          BlendFactor(separate ? rs[D3DRS_SRCBLENDALPHA] : rs[D3DRS_SRCBLEND]),
          BlendFactor(separate ? rs[D3DRS_DESTBLENDALPHA] : rs[D3DRS_DESTBLEND]));
      (++g_counters.stateChanges, gl.glBlendEquationSeparate)(
          BlendEquation(rs[D3DRS_BLENDOP]),
          BlendEquation(separate ? rs[D3DRS_BLENDOPALPHA] : rs[D3DRS_BLENDOP]));
      const DWORD f = rs[D3DRS_BLENDFACTOR];
      (++g_counters.stateChanges, gl.glBlendColor)(((f >> 16) & 255) / 255.0f, ((f >> 8) & 255) / 255.0f,
                                                   (f & 255) / 255.0f, (f >> 24) / 255.0f);
    } else {
      (++g_counters.stateChanges, gl.glDisable)(GL_BLEND);
    }
  }

  void ApplyDepth(const DWORD* rs) {
    if (rs[D3DRS_ZENABLE])
      (++g_counters.stateChanges, gl.glEnable)(GL_DEPTH_TEST);
    else
      (++g_counters.stateChanges, gl.glDisable)(GL_DEPTH_TEST);
    (++g_counters.stateChanges, gl.glDepthMask)(rs[D3DRS_ZWRITEENABLE] ? 1 : 0);
    (++g_counters.stateChanges, gl.glDepthFunc)(CompareFunction(rs[D3DRS_ZFUNC]));
  }

  void ApplyCull(const DWORD* rs) {
    // The picture is stored top-down, which mirrors the winding GL sees against what the screen shows.
    switch (rs[D3DRS_CULLMODE]) {
      case D3DCULL_CW:
        (++g_counters.stateChanges, gl.glEnable)(GL_CULL_FACE);
        (++g_counters.stateChanges, gl.glFrontFace)(GL_CW);
        (++g_counters.stateChanges, gl.glCullFace)(GL_BACK);
        break;
      case D3DCULL_CCW:
        (++g_counters.stateChanges, gl.glEnable)(GL_CULL_FACE);
        (++g_counters.stateChanges, gl.glFrontFace)(GL_CCW);
        (++g_counters.stateChanges, gl.glCullFace)(GL_BACK);
        break;
      default:
        (++g_counters.stateChanges, gl.glDisable)(GL_CULL_FACE);
        break;
    }
  }

  void ApplyStencil(const DWORD* rs) {
    if (rs[D3DRS_STENCILENABLE]) {
      (++g_counters.stateChanges, gl.glEnable)(GL_STENCIL_TEST);
      (++g_counters.stateChanges, gl.glStencilFunc)(CompareFunction(rs[D3DRS_STENCILFUNC]),
                                                    GLint(rs[D3DRS_STENCILREF]), rs[D3DRS_STENCILMASK]);
      (++g_counters.stateChanges, gl.glStencilOp)(StencilOperation(rs[D3DRS_STENCILFAIL]),
                                                  StencilOperation(rs[D3DRS_STENCILZFAIL]),
                                                  StencilOperation(rs[D3DRS_STENCILPASS]));
      (++g_counters.stateChanges, gl.glStencilMask)(rs[D3DRS_STENCILWRITEMASK]);
    } else {
      (++g_counters.stateChanges, gl.glDisable)(GL_STENCIL_TEST);
    }
  }

  void ApplyColourWrite(const DWORD* rs) {
    const DWORD write = rs[D3DRS_COLORWRITEENABLE];
    (++g_counters.stateChanges, gl.glColorMask)(
        (write & D3DCOLORWRITEENABLE_RED) != 0, (write & D3DCOLORWRITEENABLE_GREEN) != 0,
        (write & D3DCOLORWRITEENABLE_BLUE) != 0, (write & D3DCOLORWRITEENABLE_ALPHA) != 0);
  }

  void ApplyScissor(const DWORD* rs, const RECT& r) {
    if (rs[D3DRS_SCISSORTESTENABLE]) {
      (++g_counters.stateChanges, gl.glEnable)(GL_SCISSOR_TEST);
      (++g_counters.stateChanges, gl.glScissor)(r.left, r.top, std::max(0, r.right - r.left),
                                                std::max(0, r.bottom - r.top));
    } else {
      (++g_counters.stateChanges, gl.glDisable)(GL_SCISSOR_TEST);
    }
  }

  void ApplyFill(const DWORD* rs) {
    (++g_counters.stateChanges, gl.glPolygonMode)(GL_FRONT_AND_BACK,
                                                  rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME ? GL_LINE
                                                  : rs[D3DRS_FILLMODE] == D3DFILL_POINT   ? GL_POINT
                                                                                          : GL_FILL);
  }

  void ApplyBias(const DWORD* rs) {
    float bias, slope;
    std::memcpy(&bias, &rs[D3DRS_DEPTHBIAS], 4);
    std::memcpy(&slope, &rs[D3DRS_SLOPESCALEDEPTHBIAS], 4);
    if (bias != 0.0f || slope != 0.0f) {
      (++g_counters.stateChanges, gl.glEnable)(GL_POLYGON_OFFSET_FILL);
      (++g_counters.stateChanges, gl.glPolygonOffset)(slope, bias * 16777216.0f);
    } else {
      (++g_counters.stateChanges, gl.glDisable)(GL_POLYGON_OFFSET_FILL);
    }
  }

  void BindTextures(DeviceState& state) {
    for (DWORD unit = 0; unit < D3DSAMPLER_COUNT; ++unit) {
      Image* image = D3D9Rec::ImageOf(state.textures[unit]);
      // A stage holds one texture, a GL unit one per target: what an earlier draw bound under another
      // target must go, or a shader's cube sampler would read a cube the stage no longer holds.
      if (!image) {
        if (m_boundTextures[unit]) {
          ActiveUnit(unit);
          (++g_counters.stateChanges, gl.glBindTexture)(m_boundTargets[unit], 0);
          m_boundTextures[unit] = 0;
        }
        continue;
      }
      m_uploadUnit = unit;
      GLImage& data = Texture(image);
      Upload(image, data, false);
      m_uploadUnit = kScratchUnit;
      BindUnitTexture(unit, data.target, data.texture);
      if (data.levelsStale && !data.depth) {
        ActiveUnit(unit);
        (++g_counters.uploads, gl.glGenerateMipmap)(data.target);
      }
      data.levelsStale = false;
      // The texture keeps its sampling parameters: only those this stage wants otherwise are set.
      const DWORD* s = state.samplerStates[unit];
      const DWORD mip = (image->levels > 1 || (image->usage & D3DUSAGE_AUTOGENMIPMAP)) ? s[D3DSAMP_MIPFILTER]
                                                                                       : D3DTEXF_NONE;
      const GLint wanted[5] = {
          GLint(AddressMode(s[D3DSAMP_ADDRESSU])), GLint(AddressMode(s[D3DSAMP_ADDRESSV])),
          GLint(AddressMode(s[D3DSAMP_ADDRESSW])), GLint(MinFilter(s[D3DSAMP_MINFILTER], mip)),
          s[D3DSAMP_MAGFILTER] == D3DTEXF_POINT ? GL_NEAREST : GL_LINEAR};
      static const GLenum kNames[5] = {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R,
                                       GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER};
      for (int k = 0; k < 5; ++k) {
        if (data.sampling[k] == wanted[k]) continue;
        ActiveUnit(unit);
        (++g_counters.stateChanges, gl.glTexParameteri)(data.target, kNames[k], wanted[k]);
        data.sampling[k] = wanted[k];
      }
    }
  }

  bool BindAttributes(DeviceState& state, const DrawRecord&) {
    const std::vector<D3DVERTEXELEMENT9>* elements = D3D9Rec::DeclarationElements(state.declaration);
    if (!elements) return false;
    uint32_t enabled = 0;
    for (const D3DVERTEXELEMENT9& e : *elements) {
      if (e.Stream == 0xFF || e.Type == D3DDECLTYPE_UNUSED) break;
      const int location = AttributeLocation(e.Usage, e.UsageIndex);
      if (location < 0 || e.Stream >= 4) continue;
      const D3D9Rec::StreamBinding& stream = state.streams[e.Stream];
      BufferData* data = D3D9Rec::BufferOf(stream.buffer);
      if (!data) continue;
      const GLBuffer& buffer = Upload(data, GL_ARRAY_BUFFER);
      GLint size = 4;
      GLenum type = GL_FLOAT;
      GLboolean normalized = GL_FALSE;
      switch (e.Type) {
        case D3DDECLTYPE_FLOAT1:
          size = 1;
          break;
        case D3DDECLTYPE_FLOAT2:
          size = 2;
          break;
        case D3DDECLTYPE_FLOAT3:
          size = 3;
          break;
        case D3DDECLTYPE_D3DCOLOR:
          size = GL_BGRA, type = GL_UNSIGNED_BYTE, normalized = GL_TRUE;
          break;
        case D3DDECLTYPE_UBYTE4:
          type = GL_UNSIGNED_BYTE;
          break;
        case D3DDECLTYPE_UBYTE4N:
          type = GL_UNSIGNED_BYTE, normalized = GL_TRUE;
          break;
        case D3DDECLTYPE_SHORT2:
          size = 2, type = GL_SHORT;
          break;
        case D3DDECLTYPE_SHORT4:
          type = GL_SHORT;
          break;
        case D3DDECLTYPE_SHORT2N:
          size = 2, type = GL_SHORT, normalized = GL_TRUE;
          break;
        case D3DDECLTYPE_SHORT4N:
          type = GL_SHORT, normalized = GL_TRUE;
          break;
        case D3DDECLTYPE_FLOAT16_2:
          size = 2, type = GL_HALF_FLOAT;
          break;
        case D3DDECLTYPE_FLOAT16_4:
          type = GL_HALF_FLOAT;
          break;
        default:
          break;
      }
      // The vertex array keeps each location's pointer: one that is the same is not set again.
      const SAttribute wanted{
          buffer.buffer, size, type, normalized, GLsizei(stream.stride), size_t(stream.offset) + e.Offset};
      if (!(m_attributes[location] == wanted)) {
        BindBuffer(GL_ARRAY_BUFFER, buffer.buffer);
        (++g_counters.stateChanges, gl.glVertexAttribPointer)(GLuint(location), size, type, normalized,
                                                              wanted.stride,
                                                              reinterpret_cast<const void*>(wanted.offset));
        m_attributes[location] = wanted;
      }
      if (!(m_enabledAttributes & (1u << location)))
        (++g_counters.stateChanges, gl.glEnableVertexAttribArray)(GLuint(location));
      enabled |= 1u << location;
    }
    for (int location = 0; location < 16; ++location) {
      if ((m_enabledAttributes & (1u << location)) && !(enabled & (1u << location)))
        (++g_counters.stateChanges, gl.glDisableVertexAttribArray)(GLuint(location));
    }
    m_enabledAttributes = enabled;
    return true;
  }

  Functions gl;
  bool m_videoStarted = false;
  SDL_Window* m_window = nullptr;
  bool m_ownWindow = false;
  SDL_GLContext m_context = nullptr;
  GLuint m_vao = 0;
  Image* m_backBuffer = nullptr;
  // Frames presented; a target's first use in each is what LeftOut decides by.
  int64_t m_frame = 0;
  Image* m_depthBuffer = nullptr;
  UINT m_width = 0, m_height = 0;
  std::map<Image*, GLImage> m_images;
  std::map<std::tuple<Image*, Image*, UINT>, GLuint> m_framebuffers;
  std::map<const BufferData*, GLBuffer> m_buffers;
  std::map<std::pair<const void*, const void*>, Program> m_programs;
  const Program* m_lastProgram = nullptr;
  GLuint m_usedProgram = 0, m_arrayBuffer = 0, m_elementBuffer = 0;
  GLint m_viewport[4] = {};
  float m_depthRange[2] = {};
  bool m_viewportValid = false;
  int m_clipEnabled = -1;
  // The render states and scissor last turned into GL state.
  DWORD m_appliedStates[D3DRS_COUNT] = {};
  RECT m_appliedScissor{};
  bool m_appliedValid = false;
  // Each attribute location's last pointer: buffer, size, type, normalised, stride, offset.
  struct SAttribute {
    GLuint buffer = 0;
    GLint size = 0;
    GLenum type = 0;
    GLboolean normalized = 0;
    GLsizei stride = 0;
    size_t offset = 0;
    bool operator==(const SAttribute&) const = default;
  };
  SAttribute m_attributes[16];
  std::tuple<Image*, Image*, UINT> m_lastTarget{nullptr, nullptr, 0};
  GLuint m_boundFramebuffer = 0;
  // The units the stages sample from, and one beyond them where textures are bound only to be filled.
  static constexpr DWORD kScratchUnit = D3DSAMPLER_COUNT;
  DWORD m_uploadUnit = kScratchUnit;
  GLuint m_boundTextures[D3DSAMPLER_COUNT + 1] = {};
  GLenum m_boundTargets[D3DSAMPLER_COUNT + 1] = {};
  uint32_t m_enabledAttributes = 0;
  bool m_statesValid = false;
};

std::unique_ptr<D3D9Rec::Renderer> MakeRenderer() { return std::make_unique<CGLRenderer>(); }

IDirect3D9* CreateFace() {
  if (!g_options.adaptersFromDisplays) return D3D9Rec::CreateDirect3D(&MakeRenderer);
  D3D9Rec::Script script = D3D9Rec::CurrentScript();
  script.adapters = DisplayAdapters();
  return D3D9Rec::CreateDirect3D(&MakeRenderer, &script);
}

}  // namespace

bool BuildProgram(const std::string& vertexGlsl, const std::string& pixelGlsl, std::string* log) {
  Functions f;
  if (!SDL_GL_GetCurrentContext() || !f.Load()) {
    if (log) *log = "no current GL context";
    return false;
  }
  const GLuint v = CompileShader(f, GL_VERTEX_SHADER, VertexProgramText(vertexGlsl), log);
  const GLuint p = CompileShader(f, GL_FRAGMENT_SHADER, PixelProgramText(pixelGlsl), log);
  bool linked = false;
  if (v && p) {
    const GLuint program = f.glCreateProgram();
    f.glAttachShader(program, v);
    f.glAttachShader(program, p);
    f.glLinkProgram(program);
    GLint ok = 0;
    f.glGetProgramiv(program, GL_LINK_STATUS, &ok);
    linked = ok != 0;
    if (!linked && log) {
      char info[2048] = {};
      f.glGetProgramInfoLog(program, sizeof(info), nullptr, info);
      *log += info;
    }
    f.glDeleteProgram(program);
  }
  if (v) f.glDeleteShader(v);
  if (p) f.glDeleteShader(p);
  return linked;
}

bool Available() {
  if (g_available >= 0) return g_available == 1;
  g_available = 0;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_Window* window = SDL_CreateWindow("probe", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (window) {
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context) {
      g_available = 1;
      SDL_GL_DeleteContext(context);
    }
    SDL_DestroyWindow(window);
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return g_available == 1;
}

bool g_installed = false;

std::vector<D3D9Rec::AdapterScript> DisplayAdapters() {
  std::vector<D3D9Rec::AdapterScript> adapters;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return adapters;
  const int displays = SDL_GetNumVideoDisplays();
  for (int i = 0; i < displays; ++i) {
    D3D9Rec::AdapterScript adapter;
    const char* name = SDL_GetDisplayName(i);
    adapter.description = name && *name ? name : "Display " + std::to_string(i + 1);
    adapter.caps.VertexShaderVersion = 0xFFFE0300;
    adapter.caps.PixelShaderVersion = 0xFFFF0300;
    adapter.renderTargetFormats.clear();
    const int count = SDL_GetNumDisplayModes(i);
    for (int m = 0; m < count; ++m) {
      SDL_DisplayMode mode;
      if (SDL_GetDisplayMode(i, m, &mode) != 0 || mode.w <= 0 || mode.h <= 0) continue;
      for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}) {
        D3DDISPLAYMODE record;
        record.Width = UINT(mode.w);
        record.Height = UINT(mode.h);
        record.RefreshRate = UINT(mode.refresh_rate > 0 ? mode.refresh_rate : 60);
        record.Format = format;
        adapter.modes[format].push_back(record);
      }
    }
    adapters.push_back(std::move(adapter));
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return adapters;
}

bool Install(const Options& options) {
  if (!Available()) return false;
  g_options = options;
  D3D9SetFace(&CreateFace);
  g_installed = true;
  return true;
}

void Uninstall() {
  D3D9SetFace(nullptr);
  g_installed = false;
}

bool Installed() { return g_installed; }

Counters GetCounters() { return g_counters; }

void SetDrawing(bool on) { g_drawing = on; }
bool IsDrawing() { return g_drawing; }

void DrawEveryNthFrame(int stride) {
  g_drawStride = std::max(stride, 1);
  g_presents = 0;
  if (g_drawStride == 1) g_drawing = true;
}

void SetWindowResolver(WindowResolver resolver) { g_resolver = resolver; }

}  // namespace D3D9GL
