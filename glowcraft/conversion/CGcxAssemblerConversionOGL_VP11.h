// Vertex shader 1.1 assembly to vertex program 1.1 text ("!!VP1.1").
#pragma once

#include <string>

#include "glowcraft/conversion/CGcxProgramLineConversion.h"

namespace glowcraft {

class CGcxAssemblerConversionOGL_VP11 : public CGcxProgramLineConversion {
 public:
  // The rows past those every program language shares: the version line.
  static const GcxConversionEntry kInstructions[];
  static const GcxConversionEntry kDeclarations[];
  static const GcxConversionEntry kOutputs[];
  static const GcxProgramLineForm kForm;

  // Converts text at once; the program is then in output.
  explicit CGcxAssemblerConversionOGL_VP11(const std::string& text);
};

}  // namespace glowcraft
