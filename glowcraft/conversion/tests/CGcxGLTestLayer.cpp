/*
 * Runs shader text through the OpenGL driver and hands back the pixels it draws. Open comes first:
 * it makes the context current, fills the function pointers below and builds the render target.
 * Both shader calls meet in Create, which loads an ARB program or compiles a GLSL shader and
 * stores it in a slot of m_programs; the slot's index is the handle that Draw and Release take.
 * Draw binds ARB programs as they are, but links a GLSL pair afresh for every picture. A refused
 * text or draw leaves its reason in m_error.
 */
#include "CGcxGLTestLayer.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL2/SDL.h>

#include <cstring>

namespace glowcraft {

namespace {

// Entry points past OpenGL 1.1, found through SDL once a context exists.
#define GCX_GL_FUNCTIONS(X)                                              \
  X(PFNGLGENPROGRAMSARBPROC, glGenProgramsARB)                           \
  X(PFNGLBINDPROGRAMARBPROC, glBindProgramARB)                           \
  X(PFNGLPROGRAMSTRINGARBPROC, glProgramStringARB)                       \
  X(PFNGLDELETEPROGRAMSARBPROC, glDeleteProgramsARB)                     \
  X(PFNGLPROGRAMENVPARAMETER4FVARBPROC, glProgramEnvParameter4fvARB)     \
  X(PFNGLPROGRAMLOCALPARAMETER4FVARBPROC, glProgramLocalParameter4fvARB) \
  X(PFNGLCREATESHADERPROC, glCreateShader)                               \
  X(PFNGLSHADERSOURCEPROC, glShaderSource)                               \
  X(PFNGLCOMPILESHADERPROC, glCompileShader)                             \
  X(PFNGLGETSHADERIVPROC, glGetShaderiv)                                 \
  X(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog)                       \
  X(PFNGLDELETESHADERPROC, glDeleteShader)                               \
  X(PFNGLCREATEPROGRAMPROC, glCreateProgram)                             \
  X(PFNGLATTACHSHADERPROC, glAttachShader)                               \
  X(PFNGLLINKPROGRAMPROC, glLinkProgram)                                 \
  X(PFNGLGETPROGRAMIVPROC, glGetProgramiv)                               \
  X(PFNGLGETPROGRAMINFOLOGPROC, glGetProgramInfoLog)                     \
  X(PFNGLDELETEPROGRAMPROC, glDeleteProgram)                             \
  X(PFNGLUSEPROGRAMPROC, glUseProgram)                                   \
  X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)                   \
  X(PFNGLUNIFORM4FVPROC, glUniform4fv)                                   \
  X(PFNGLUNIFORM1IPROC, glUniform1i)                                     \
  X(PFNGLACTIVETEXTUREPROC, glActiveTexture)                             \
  X(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers)                         \
  X(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)                         \
  X(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers)                   \
  X(PFNGLGENRENDERBUFFERSPROC, glGenRenderbuffers)                       \
  X(PFNGLBINDRENDERBUFFERPROC, glBindRenderbuffer)                       \
  X(PFNGLDELETERENDERBUFFERSPROC, glDeleteRenderbuffers)                 \
  X(PFNGLRENDERBUFFERSTORAGEPROC, glRenderbufferStorage)                 \
  X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, glFramebufferRenderbuffer)         \
  X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus)

// The pointers belong to the file, not to a layer object, and stay null until LoadFunctions runs.
// The p_ prefix keeps them apart from the GL functions of the same names.
#define GCX_GL_DECLARE(type, name) type p_##name = nullptr;
GCX_GL_FUNCTIONS(GCX_GL_DECLARE)

bool LoadFunctions() {
  bool all = true;
// Lookup goes on after a miss, so one absent function does not leave the later pointers unset. A
// non-null pointer does not prove support on every platform, which is why Open also asks for the
// extensions.
#define GCX_GL_LOAD(type, name)                                    \
  p_##name = reinterpret_cast<type>(SDL_GL_GetProcAddress(#name)); \
  all = all && p_##name != nullptr;
  GCX_GL_FUNCTIONS(GCX_GL_LOAD)
  return all;
}

// Matches whole words in the space-separated list. In "GL_ARB_vertex_program2
// GL_ARB_vertex_program" a search for the shorter name rejects the first hit because of the 2
// after it, then finds the second.
bool HasExtension(const char* name) {
  const char* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  // The string is null without a current context, and also in a core profile, where this query was
  // removed.
  if (!list) return false;
  const size_t length = std::strlen(name);
  for (const char* at = std::strstr(list, name); at; at = std::strstr(at + 1, name))
    if ((at == list || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0')) return true;
  return false;
}

bool StartsWith(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

CGcxGLTestLayer::~CGcxGLTestLayer() {
  // A null m_window means Open never got as far as making GL objects, and the function pointers
  // may be null. Otherwise the deletions act on the current context, so this layer's context must
  // be current here, and it has to go after its objects and before its window.
  if (!m_window) return;
  for (int32_t i = 0; i < int32_t(m_programs.size()); ++i) Release(i);
  p_glDeleteFramebuffers(1, &m_framebuffer);
  p_glDeleteRenderbuffers(1, &m_colour);
  glDeleteTextures(1, &m_texture);
  SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
  SDL_DestroyWindow(static_cast<SDL_Window*>(m_window));
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool CGcxGLTestLayer::Open() {
  if (m_window) return true;
  // SDL counts these initialisations, so a successful one is paired with one SDL_QuitSubSystem,
  // either on the failure path below or in the destructor.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    m_error = SDL_GetError();
    return false;
  }
  // Attributes are global to SDL and are read when the window and context are created, so
  // leftovers are reset and the profile is set before both. Core profiles lack ARB programs and
  // glBegin.
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_Window* window = SDL_CreateWindow("gcx", 0, 0, kSize, kSize, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
  // The order of the tests matters: function lookup and the extension string need a context that
  // is already current, and the first failure skips the rest.
  if (!context || SDL_GL_MakeCurrent(window, context) != 0 || !LoadFunctions() ||
      !HasExtension("GL_ARB_vertex_program") || !HasExtension("GL_ARB_fragment_program")) {
    m_error = std::string("no compatibility context with ARB programs and GLSL: ") + SDL_GetError();
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  // The members are set only after every check above, so a non-null m_window tells the other
  // methods that the context and all function pointers exist.
  m_window = window;
  m_context = context;
  // The picture is a frame buffer of its own: the window's may have no alpha.
  p_glGenRenderbuffers(1, &m_colour);
  p_glBindRenderbuffer(GL_RENDERBUFFER, m_colour);
  p_glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kSize, kSize);
  p_glGenFramebuffers(1, &m_framebuffer);
  p_glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
  p_glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colour);
  glGenTextures(1, &m_texture);
  return p_glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

int32_t CGcxGLTestLayer::CreateVertexShader(uint16_t, const char* text, int32_t length) {
  return Create(true, text, length);
}

int32_t CGcxGLTestLayer::CreatePixelShader(uint16_t, const char* text, int32_t length) {
  return Create(false, text, length);
}

// Counts the call before any check, so refused texts show up in m_createCalls but not in
// m_created. The error is cleared first and stays empty on success.
int32_t CGcxGLTestLayer::Create(bool vertex, const char* text, int32_t length) {
  m_error.clear();
  ++m_createCalls;
  // The length counts the final zero.
  if (!m_window || !text || length < 1 || std::memchr(text, 0, size_t(length)) != text + length - 1) {
    // The first zero must be the last counted byte: "abc" passes with length 4, while length 3
    // finds no zero and is refused. The loads below rely on this, one passing length - 1 and the
    // other reading up to the zero.
    m_error = "no context, or a text whose length does not end at its zero";
    return -1;
  }
  Program program;
  program.vertex = vertex;
  const char* arbHeader = vertex ? "!!ARBvp1.0" : "!!ARBfp1.0";
  // A leading "!!" marks assembly text. A fragment program given as a vertex shader, or the
  // reverse, is refused here before the driver sees it.
  if (StartsWith(text, "!!")) {
    if (!StartsWith(text, arbHeader)) {
      m_error = "program language not offered";
      return -1;
    }
    const GLenum target = vertex ? GL_VERTEX_PROGRAM_ARB : GL_FRAGMENT_PROGRAM_ARB;
    program.arb = true;
    p_glGenProgramsARB(1, &program.id);
    p_glBindProgramARB(target, program.id);
    // Drains older errors, so that the check after the load can blame only this text.
    while (glGetError() != GL_NO_ERROR) {
    }
    p_glProgramStringARB(target, GL_PROGRAM_FORMAT_ASCII_ARB, GLsizei(length - 1), text);
    // GL reports -1 for a program that loaded, so the starting 0 counts as a failure if the query
    // writes nothing.
    GLint position = 0;
    glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &position);
    if (position != -1 || glGetError() != GL_NO_ERROR) {
      const char* message = reinterpret_cast<const char*>(glGetString(GL_PROGRAM_ERROR_STRING_ARB));
      m_error = "error at " + std::to_string(position) + ": " + (message ? message : "");
      p_glDeleteProgramsARB(1, &program.id);
      return -1;
    }
  } else {
    program.id = p_glCreateShader(vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
    p_glShaderSource(program.id, 1, &text, nullptr);
    p_glCompileShader(program.id);
    GLint compiled = 0;
    p_glGetShaderiv(program.id, GL_COMPILE_STATUS, &compiled);
    if (!compiled) {
      char log[2048] = {};
      p_glGetShaderInfoLog(program.id, sizeof log, nullptr, log);
      m_error = log;
      p_glDeleteShader(program.id);
      return -1;
    }
  }
  program.used = true;
  ++m_created;
  // The first free slot is reused before the list grows. After handles 0, 1 and 2, releasing 1
  // makes the next program 1 and the one after it 3, so a handle must not be used once it is
  // released.
  for (size_t i = 0; i < m_programs.size(); ++i)
    if (!m_programs[i].used) {
      m_programs[i] = program;
      return int32_t(i);
    }
  m_programs.push_back(program);
  return int32_t(m_programs.size() - 1);
}

// Negative, out-of-range and already released handles are ignored, so the -1 of a failed create
// may be passed in. Resetting the slot marks it free without moving the other handles.
void CGcxGLTestLayer::Release(int32_t handle) {
  if (handle < 0 || size_t(handle) >= m_programs.size() || !m_programs[size_t(handle)].used) return;
  Program& program = m_programs[size_t(handle)];
  if (program.arb)
    p_glDeleteProgramsARB(1, &program.id);
  else
    p_glDeleteShader(program.id);
  program = Program();
}

const CGcxGLTestLayer::Program* CGcxGLTestLayer::Find(int32_t handle) const {
  if (handle < 0 || size_t(handle) >= m_programs.size() || !m_programs[size_t(handle)].used) return nullptr;
  return &m_programs[size_t(handle)];
}

bool CGcxGLTestLayer::Draw(int32_t vertexShader, int32_t pixelShader, const Inputs& inputs,
                           std::vector<uint32_t>& pixels) {
  // Cleared before any check, so a draw that fails leaves no pixels from an earlier one.
  pixels.clear();
  const Program* vertex = Find(vertexShader);
  const Program* pixel = Find(pixelShader);
  if (!m_window || !vertex || !pixel || !vertex->vertex || pixel->vertex || vertex->arb != pixel->arb) {
    m_error = "no pair of one vertex and one pixel program of one kind";
    return false;
  }
  p_glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
  glViewport(0, 0, kSize, kSize);
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);

  p_glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, m_texture);
  if (inputs.texels.size() == 4) {
    uint8_t bytes[16];
    for (int i = 0; i < 4; ++i) {
      // Turns 0xAARRGGBB into the R, G, B, A byte order that GL reads: 0xFF102030 becomes 10 20 30
      // FF.
      const uint32_t t = inputs.texels[size_t(i)];
      bytes[i * 4 + 0] = uint8_t(t >> 16);
      bytes[i * 4 + 1] = uint8_t(t >> 8);
      bytes[i * 4 + 2] = uint8_t(t);
      bytes[i * 4 + 3] = uint8_t(t >> 24);
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes);
    // Only level 0 is uploaded, and the default minifying filter wants mipmaps, without which the
    // texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }

  GLuint linked = 0;
  if (vertex->arb) {
    glEnable(GL_VERTEX_PROGRAM_ARB);
    glEnable(GL_FRAGMENT_PROGRAM_ARB);
    p_glBindProgramARB(GL_VERTEX_PROGRAM_ARB, vertex->id);
    p_glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, pixel->id);
    // Environment parameters are shared by all vertex programs of the context, while local ones
    // stay with their program. Both keep their values until they are set again, even across draws.
    for (const auto& c : inputs.vertexConstants)
      p_glProgramEnvParameter4fvARB(GL_VERTEX_PROGRAM_ARB, GLuint(c.first), c.second.data());
    for (const auto& c : inputs.pixelConstants)
      p_glProgramLocalParameter4fvARB(GL_FRAGMENT_PROGRAM_ARB, GLuint(c.first), c.second.data());
  } else {
    linked = p_glCreateProgram();
    p_glAttachShader(linked, vertex->id);
    p_glAttachShader(linked, pixel->id);
    p_glLinkProgram(linked);
    GLint status = 0;
    p_glGetProgramiv(linked, GL_LINK_STATUS, &status);
    if (!status) {
      char log[2048] = {};
      p_glGetProgramInfoLog(linked, sizeof log, nullptr, log);
      m_error = log;
      p_glDeleteProgram(linked);
      return false;
    }
    p_glUseProgram(linked);
    // Sets one array element at a time by name, such as "pixelConstTable[3]". Elements the linked
    // program does not use have location -1 and are skipped. The program must already be in use,
    // since glUniform4fv writes to the current one.
    auto set = [&](const char* table, const std::vector<std::pair<int, std::array<float, 4>>>& constants) {
      for (const auto& c : constants) {
        const std::string name = std::string(table) + "[" + std::to_string(c.first) + "]";
        const GLint location = p_glGetUniformLocation(linked, name.c_str());
        if (location != -1) p_glUniform4fv(location, 1, c.second.data());
      }
    };
    set("globalConstTable", inputs.vertexConstants);
    set("pixelConstTable", inputs.pixelConstants);
    // Sampler sN reads texture unit N.
    for (int unit = 0; unit < 8; ++unit) {
      const GLint location = p_glGetUniformLocation(linked, ("s" + std::to_string(unit)).c_str());
      if (location != -1) p_glUniform1i(location, unit);
    }
  }

  // The top left corner reads texel (0, 0).
  glBegin(GL_QUADS);
  const float corners[4][4] = {{-1, 1, 0, 0}, {1, 1, 1, 0}, {1, -1, 1, 1}, {-1, -1, 0, 1}};
  for (const auto& corner : corners) {
    glColor4fv(inputs.color.data());
    glTexCoord2f(corner[2], corner[3]);
    glVertex2f(corner[0], corner[1]);
  }
  glEnd();

  uint8_t bytes[kSize * kSize * 4];
  glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, bytes);
  // Read before the clean-up, which then runs whether or not the draw failed. A GLSL program left
  // in use would override the ARB programs of a later draw.
  const GLenum error = glGetError();
  if (vertex->arb) {
    glDisable(GL_VERTEX_PROGRAM_ARB);
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
  } else {
    p_glUseProgram(0);
    p_glDeleteProgram(linked);
  }
  if (error != GL_NO_ERROR) {
    m_error = "GL error " + std::to_string(error);
    return false;
  }
  pixels.resize(kSize * kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      // GL returns the bottom row first, so the rows are flipped: y = 0 reads row 7, which starts
      // at byte 7 * 8 * 4 = 224.
      const uint8_t* p = bytes + ((kSize - 1 - y) * kSize + x) * 4;
      pixels[size_t(y * kSize + x)] =
          uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
  return true;
}

}  // namespace glowcraft
