// Conversions of shader assembly for hosts that run other program forms. Each gives false, with out left
// empty, when it cannot convert every statement of the text.
#pragma once

#include <cstdint>
#include <string>

#include "glowcraft/shaders/GcxShaderVariant.h"

namespace glowcraft {

// Model 1.1 pixel assembly to an ARB fragment program.
bool ConvertToArbFragmentProgram(const char* text, std::string& out);
// Model 1.1 vertex assembly to an ARB vertex program.
bool ConvertToArbVertexProgram(const char* text, std::string& out);
// Model 1.1 vertex assembly to the 1.1 vertex program text form.
bool ConvertToVertexProgram11(const char* text, std::string& out);
// Model 2.0 or 3.0 assembly to GLSL: kind 0 a fragment program, 1 a vertex program.
bool ConvertToGlsl(const char* text, int kind, const GcxShaderConstant* constants, int32_t constantCount,
                   std::string& out);

}  // namespace glowcraft
