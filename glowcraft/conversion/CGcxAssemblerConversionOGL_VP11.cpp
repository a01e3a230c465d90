/*
 * Supplies the tables and the form that make the shared program-line conversion write a VP1.1
 * vertex program. The constructor passes the form to the base and then converts at once.
 */
#include "glowcraft/conversion/CGcxAssemblerConversionOGL_VP11.h"

namespace glowcraft {

const GcxConversionEntry CGcxAssemblerConversionOGL_VP11::kInstructions[] = {{18, "!!VP1.1", 0, 0},
                                                                             {-1, nullptr, 0, 0}};

// Ids 2, 3 and those above 13 have no row, so this language has no replacement for them here.
const GcxConversionEntry CGcxAssemblerConversionOGL_VP11::kDeclarations[] = {
    {0, "v[OPOS]", 0, 0},  {1, "v[NRML]", 0, 0},  {4, "v[COL0]", 0, 0},  {5, "v[COL1]", 0, 0},
    {6, "v[TEX0]", 0, 0},  {7, "v[TEX1]", 0, 0},  {8, "v[TEX2]", 0, 0},  {9, "v[TEX3]", 0, 0},
    {10, "v[TEX4]", 0, 0}, {11, "v[TEX5]", 0, 0}, {12, "v[TEX6]", 0, 0}, {13, "v[TEX7]", 0, 0},
    {-1, nullptr, 0, 0}};

const GcxConversionEntry CGcxAssemblerConversionOGL_VP11::kOutputs[] = {
    {0, "o[HPOS]", 0, 0}, {1, "o[COL0]", 0, 0}, {2, "o[COL1]", 0, 0},  {3, "o[TEX0]", 0, 0},
    {4, "o[TEX1]", 0, 0}, {5, "o[TEX2]", 0, 0}, {6, "o[TEX3]", 0, 0},  {7, "o[TEX4]", 0, 0},
    {8, "o[TEX5]", 0, 0}, {9, "o[TEX6]", 0, 0}, {10, "o[TEX7]", 0, 0}, {11, "o[FOGC]", 0, 0},
    {-1, nullptr, 0, 0}};

// The header text is empty because VP1.1 has its registers R0 to R11 and c[0] to c[95] built in.
const GcxProgramLineForm CGcxAssemblerConversionOGL_VP11::kForm = {
    kInstructions, kDeclarations, kOutputs, "", "END\n", 12, 96, true, false, false};

CGcxAssemblerConversionOGL_VP11::CGcxAssemblerConversionOGL_VP11(const std::string& text)
    : CGcxProgramLineConversion(text, kForm) {
  Convert();
}

}  // namespace glowcraft
