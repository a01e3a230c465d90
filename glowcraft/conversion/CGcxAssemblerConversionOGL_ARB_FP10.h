// Pixel shader 1.1 assembly to an ARB fragment program 1.0.
#pragma once

#include <string>

#include "glowcraft/conversion/CGcxAssemblerConversionOGL_ARB_VP10.h"
#include "glowcraft/conversion/CGcxProgramLineConversion.h"

namespace glowcraft {

class CGcxAssemblerConversionOGL_ARB_FP10 : public CGcxProgramLineConversion {
 public:
  // The rows past those every program language shares: the version line and "tex".
  static const GcxConversionEntry kInstructions[];
  // The fragment and vertex converters share their declaration and output tables.
  static constexpr const GcxConversionEntry* kDeclarations =
      CGcxAssemblerConversionOGL_ARB_VP10::kDeclarations;
  static constexpr const GcxConversionEntry* kOutputs = CGcxAssemblerConversionOGL_ARB_VP10::kOutputs;
  static const GcxProgramLineForm kForm;

  // Converts text at once; the program is then in output.
  explicit CGcxAssemblerConversionOGL_ARB_FP10(const std::string& text);
};

}  // namespace glowcraft
