// The OpenGL entry points the face uses, loaded through SDL once a context exists.
#pragma once

#include <GL/glcorearb.h>

// One list names each OpenGL entry point once, as a pointer type and a function name, and is
// expanded wherever something must be done for all of them. Functions expands it into one null
// pointer member per entry, and Functions::Load in the renderer's source expands it again to look
// each name up through SDL. A new entry point therefore needs one more line here and nothing else.
// The name must be spelled exactly as OpenGL spells it, because it serves both as the member and,
// turned into a string, as the key of the lookup.
#define D3D9GL_FUNCTIONS(X)                                        \
  X(PFNGLGETERRORPROC, glGetError)                                 \
  X(PFNGLGETSTRINGPROC, glGetString)                               \
  X(PFNGLVIEWPORTPROC, glViewport)                                 \
  X(PFNGLSCISSORPROC, glScissor)                                   \
  X(PFNGLENABLEPROC, glEnable)                                     \
  X(PFNGLDISABLEPROC, glDisable)                                   \
  X(PFNGLCLEARPROC, glClear)                                       \
  X(PFNGLCLEARCOLORPROC, glClearColor)                             \
  X(PFNGLCLEARDEPTHPROC, glClearDepth)                             \
  X(PFNGLCLEARSTENCILPROC, glClearStencil)                         \
  X(PFNGLCOLORMASKPROC, glColorMask)                               \
  X(PFNGLDEPTHMASKPROC, glDepthMask)                               \
  X(PFNGLDEPTHFUNCPROC, glDepthFunc)                               \
  X(PFNGLDEPTHRANGEPROC, glDepthRange)                             \
  X(PFNGLSTENCILMASKPROC, glStencilMask)                           \
  X(PFNGLSTENCILFUNCPROC, glStencilFunc)                           \
  X(PFNGLSTENCILOPPROC, glStencilOp)                               \
  X(PFNGLBLENDFUNCSEPARATEPROC, glBlendFuncSeparate)               \
  X(PFNGLBLENDEQUATIONSEPARATEPROC, glBlendEquationSeparate)       \
  X(PFNGLBLENDCOLORPROC, glBlendColor)                             \
  X(PFNGLCULLFACEPROC, glCullFace)                                 \
  X(PFNGLFRONTFACEPROC, glFrontFace)                               \
  X(PFNGLPOLYGONMODEPROC, glPolygonMode)                           \
  X(PFNGLPOLYGONOFFSETPROC, glPolygonOffset)                       \
  X(PFNGLPIXELSTOREIPROC, glPixelStorei)                           \
  X(PFNGLREADPIXELSPROC, glReadPixels)                             \
  X(PFNGLGENTEXTURESPROC, glGenTextures)                           \
  X(PFNGLDELETETEXTURESPROC, glDeleteTextures)                     \
  X(PFNGLBINDTEXTUREPROC, glBindTexture)                           \
  X(PFNGLACTIVETEXTUREPROC, glActiveTexture)                       \
  X(PFNGLTEXIMAGE2DPROC, glTexImage2D)                             \
  X(PFNGLTEXIMAGE3DPROC, glTexImage3D)                             \
  X(PFNGLTEXPARAMETERIPROC, glTexParameteri)                       \
  X(PFNGLTEXPARAMETERFPROC, glTexParameterf)                       \
  X(PFNGLGENBUFFERSPROC, glGenBuffers)                             \
  X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers)                       \
  X(PFNGLBINDBUFFERPROC, glBindBuffer)                             \
  X(PFNGLBUFFERDATAPROC, glBufferData)                             \
  X(PFNGLBUFFERSUBDATAPROC, glBufferSubData)                       \
  X(PFNGLGENVERTEXARRAYSPROC, glGenVertexArrays)                   \
  X(PFNGLDELETEVERTEXARRAYSPROC, glDeleteVertexArrays)             \
  X(PFNGLBINDVERTEXARRAYPROC, glBindVertexArray)                   \
  X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray)   \
  X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, glDisableVertexAttribArray) \
  X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer)           \
  X(PFNGLVERTEXATTRIB4FPROC, glVertexAttrib4f)                     \
  X(PFNGLDRAWARRAYSPROC, glDrawArrays)                             \
  X(PFNGLDRAWELEMENTSBASEVERTEXPROC, glDrawElementsBaseVertex)     \
  X(PFNGLCREATESHADERPROC, glCreateShader)                         \
  X(PFNGLDELETESHADERPROC, glDeleteShader)                         \
  X(PFNGLSHADERSOURCEPROC, glShaderSource)                         \
  X(PFNGLCOMPILESHADERPROC, glCompileShader)                       \
  X(PFNGLGETSHADERIVPROC, glGetShaderiv)                           \
  X(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog)                 \
  X(PFNGLCREATEPROGRAMPROC, glCreateProgram)                       \
  X(PFNGLDELETEPROGRAMPROC, glDeleteProgram)                       \
  X(PFNGLATTACHSHADERPROC, glAttachShader)                         \
  X(PFNGLLINKPROGRAMPROC, glLinkProgram)                           \
  X(PFNGLGETPROGRAMIVPROC, glGetProgramiv)                         \
  X(PFNGLGETPROGRAMINFOLOGPROC, glGetProgramInfoLog)               \
  X(PFNGLUSEPROGRAMPROC, glUseProgram)                             \
  X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)             \
  X(PFNGLUNIFORM1IPROC, glUniform1i)                               \
  X(PFNGLUNIFORM4FVPROC, glUniform4fv)                             \
  X(PFNGLUNIFORM4FPROC, glUniform4f)                               \
  X(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers)                   \
  X(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers)             \
  X(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)                   \
  X(PFNGLFRAMEBUFFERTEXTURE2DPROC, glFramebufferTexture2D)         \
  X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, glFramebufferRenderbuffer)   \
  X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus)     \
  X(PFNGLGENRENDERBUFFERSPROC, glGenRenderbuffers)                 \
  X(PFNGLDELETERENDERBUFFERSPROC, glDeleteRenderbuffers)           \
  X(PFNGLBINDRENDERBUFFERPROC, glBindRenderbuffer)                 \
  X(PFNGLRENDERBUFFERSTORAGEPROC, glRenderbufferStorage)           \
  X(PFNGLBLITFRAMEBUFFERPROC, glBlitFramebuffer)                   \
  X(PFNGLGENERATEMIPMAPPROC, glGenerateMipmap)                     \
  X(PFNGLFINISHPROC, glFinish)

namespace D3D9GL {
// The table is a plain object, not a set of globals: the renderer holds one for its context, and
// BuildProgram fills a temporary one for whatever context is current. Load must run with a context
// current before a call is made through a member, since until then the pointers are null. It goes
// on after a miss, so a failed Load leaves the entries it found set and the missing ones null.
// Both users treat that as failure, so an entry a driver may lack would stop the whole face from
// starting, even if it were rarely called.
struct Functions {
// Turns X(PFNGLCLEARPROC, glClear) into "PFNGLCLEARPROC glClear = nullptr;", so calls read as
// gl.glClear(mask) on an object named gl. The semicolon belongs to this macro because the list
// puts no separator between its entries. It is undefined right after use to keep the helper out of
// including files, whereas the list itself stays defined for Load.
#define D3D9GL_DECLARE(type, name) type name = nullptr;
  // Members follow the order of the list, but both expansions go by name, so entries can be moved
  // or grouped freely. A name listed twice would declare the same member twice and fail to
  // compile.
  D3D9GL_FUNCTIONS(D3D9GL_DECLARE)
#undef D3D9GL_DECLARE
  // False when an entry point is missing.
  bool Load();
};
}  // namespace D3D9GL
