/*
 * Supplies the instruction rows and the form that make the shared program-line conversion write an
 * ARB fragment program. The constructor gives the form to the base and then runs the conversion,
 * so output is filled on return.
 */
#include "glowcraft/conversion/CGcxAssemblerConversionOGL_ARB_FP10.h"

namespace glowcraft {

const GcxConversionEntry CGcxAssemblerConversionOGL_ARB_FP10::kInstructions[] = {
    {18, "!!ARBfp1.0", 0, 0}, {27, "TEX", 0, 0}, {-1, nullptr, 0, 0}};

const GcxProgramLineForm CGcxAssemblerConversionOGL_ARB_FP10::kForm = {
    kInstructions,
    kDeclarations,
    kOutputs,
    "\nATTRIB v0 = fragment.color.primary;\nATTRIB v1 = fragment.color.secondary;\n"
    "TEMP R0, R1, R2, R3, R4;\nPARAM c[16] = {program.local[0..15]};\n",
    "MOV result.color, R0;\nEND\n",
    5,
    16,
    false,
    true,
    true};

CGcxAssemblerConversionOGL_ARB_FP10::CGcxAssemblerConversionOGL_ARB_FP10(const std::string& text)
    : CGcxProgramLineConversion(text, kForm) {
  Convert();
}

}  // namespace glowcraft
