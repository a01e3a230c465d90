/*
 * Each conversion ignores its input, clears the output string and gives false, so a caller that
 * depends on one takes its failure path for any text.
 */
#include "glowcraft/shaders/GcxProgramConversion.h"

namespace glowcraft {

bool ConvertToArbFragmentProgram(const char*, std::string& out) {
  out.clear();
  return false;
}

bool ConvertToArbVertexProgram(const char*, std::string& out) {
  out.clear();
  return false;
}

bool ConvertToVertexProgram11(const char*, std::string& out) {
  out.clear();
  return false;
}

bool ConvertToGlsl(const char*, int, const GcxShaderConstant*, int32_t, std::string& out) {
  out.clear();
  return false;
}

}  // namespace glowcraft
