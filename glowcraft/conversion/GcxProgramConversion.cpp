/*
 * Runs one converter over an assembly text and hands its program to the caller, with one entry
 * point for each target language. The conversion happens in the converter's constructor; Take then
 * moves the finished text into out, or empties out and returns false. A null text counts as an
 * empty one, which GLSL accepts and the other languages refuse for want of a version line.
 */
#include "glowcraft/shaders/GcxProgramConversion.h"

#include "glowcraft/conversion/CGcxAssemblerConversionOGL_ARB_FP10.h"
#include "glowcraft/conversion/CGcxAssemblerConversionOGL_ARB_VP10.h"
#include "glowcraft/conversion/CGcxAssemblerConversionOGL_GLSL.h"
#include "glowcraft/conversion/CGcxAssemblerConversionOGL_VP11.h"

namespace glowcraft {

namespace {

// Only a conversion that translated every statement may reach the host.
bool Take(CGcxAssemblerConversion& conversion, std::string& out) {
  if (!conversion.IsComplete()) {
    out.clear();
    return false;
  }
  out = std::move(conversion.output);
  return true;
}

}  // namespace

bool ConvertToArbFragmentProgram(const char* text, std::string& out) {
  CGcxAssemblerConversionOGL_ARB_FP10 conversion(text ? text : "");
  return Take(conversion, out);
}

bool ConvertToArbVertexProgram(const char* text, std::string& out) {
  CGcxAssemblerConversionOGL_ARB_VP10 conversion(text ? text : "");
  return Take(conversion, out);
}

bool ConvertToVertexProgram11(const char* text, std::string& out) {
  CGcxAssemblerConversionOGL_VP11 conversion(text ? text : "");
  return Take(conversion, out);
}

bool ConvertToGlsl(const char* text, int kind, const GcxShaderConstant* constants, int32_t constantCount,
                   std::string& out) {
  // Kind 1 converts as a vertex shader, other values as a pixel shader. A negative count becomes 0
  // instead of wrapping to a huge unsigned number.
  CGcxAssemblerConversionOGL_GLSL conversion(text ? text : "", kind == 1, constants,
                                             constantCount > 0 ? static_cast<uint32_t>(constantCount) : 0);
  return Take(conversion, out);
}

}  // namespace glowcraft
