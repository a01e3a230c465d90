// Pixel shader 1.1 assembly to an ARB fragment program 1.0.
#pragma once

#include <string>

#include "glowcraft/conversion/CGcxProgramLineConversion.h"

namespace glowcraft {

class CGcxAssemblerConversionOGL_ARB_FP10 : public CGcxProgramLineConversion {
 public:
  static const GcxConversionEntry kInstructions[];
  static const GcxConversionEntry kDeclarations[];
  static const GcxConversionEntry kOutputs[];
  static const GcxProgramLineForm kForm;

  // Converts text at once; the program is then in output.
  explicit CGcxAssemblerConversionOGL_ARB_FP10(const std::string& text);
};

}  // namespace glowcraft
