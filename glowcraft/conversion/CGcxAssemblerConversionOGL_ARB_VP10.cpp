/*
 * Supplies the tables and the form that make the shared program-line conversion write an ARB
 * vertex program. The constructor hands the form to the base and then converts at once.
 */
#include "glowcraft/conversion/CGcxAssemblerConversionOGL_ARB_VP10.h"

namespace glowcraft {

const GcxConversionEntry CGcxAssemblerConversionOGL_ARB_VP10::kInstructions[] = {{18, "!!ARBvp1.0", 0, 0},
                                                                                 {-1, nullptr, 0, 0}};

// The fragment converter uses this table too, so a changed row affects both. The weight rows step
// by four because one ARB weight attribute holds four weights: weight[4] covers weights 4 to 7.
const GcxConversionEntry CGcxAssemblerConversionOGL_ARB_VP10::kDeclarations[] = {
    {0, "vertex.position", 0, 0},
    {1, "vertex.normal", 0, 0},
    {4, "vertex.color.primary", 0, 0},
    {5, "vertex.color.secondary", 0, 0},
    {6, "vertex.texcoord[0]", 0, 0},
    {7, "vertex.texcoord[1]", 0, 0},
    {8, "vertex.texcoord[2]", 0, 0},
    {9, "vertex.texcoord[3]", 0, 0},
    {10, "vertex.texcoord[4]", 0, 0},
    {11, "vertex.texcoord[5]", 0, 0},
    {12, "vertex.texcoord[6]", 0, 0},
    {13, "vertex.texcoord[7]", 0, 0},
    {14, "vertex.weight[0]", 0, 0},
    {15, "vertex.weight[4]", 0, 0},
    {16, "vertex.weight[8]", 0, 0},
    {17, "vertex.weight[12]", 0, 0},
    {-1, nullptr, 0, 0}};

const GcxConversionEntry CGcxAssemblerConversionOGL_ARB_VP10::kOutputs[] = {
    {0, "result.position", 0, 0},
    {1, "result.color.primary", 0, 0},
    {2, "result.color.secondary", 0, 0},
    {3, "result.texcoord[0]", 0, 0},
    {4, "result.texcoord[1]", 0, 0},
    {5, "result.texcoord[2]", 0, 0},
    {6, "result.texcoord[3]", 0, 0},
    {7, "result.texcoord[4]", 0, 0},
    {8, "result.texcoord[5]", 0, 0},
    {9, "result.texcoord[6]", 0, 0},
    {10, "result.texcoord[7]", 0, 0},
    {11, "result.fogcoord", 0, 0},
    {-1, nullptr, 0, 0}};

// The 9 and the 96 agree with R0 to R8 and c[96] declared in the text, so change them together.
// The ARB language requires these declarations ahead of the first instruction that uses them.
const GcxProgramLineForm CGcxAssemblerConversionOGL_ARB_VP10::kForm = {
    kInstructions,
    kDeclarations,
    kOutputs,
    "\nTEMP R0, R1, R2, R3, R4, R5, R6, R7, R8;\nADDRESS A0; \t\t\t\t\t\t  \nPARAM c[96] = "
    "{program.env[0..95]};\n",
    "END\n",
    9,
    96,
    true,
    true,
    false};

CGcxAssemblerConversionOGL_ARB_VP10::CGcxAssemblerConversionOGL_ARB_VP10(const std::string& text)
    : CGcxProgramLineConversion(text, kForm) {
  Convert();
}

}  // namespace glowcraft
