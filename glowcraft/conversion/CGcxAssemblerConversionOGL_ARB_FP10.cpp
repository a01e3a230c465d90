#include "glowcraft/conversion/CGcxAssemblerConversionOGL_ARB_FP10.h"

namespace glowcraft {

const GcxConversionEntry CGcxAssemblerConversionOGL_ARB_FP10::kInstructions[] = {
    {0, "MOV", 0, 0},   {1, "DEF", 0, 0},  {2, "MUL", 0, 0},  {3, "EXP", 0, 0},         {4, "LOG", 0, 0},
    {5, "RSQ", 0, 0},   {6, "RCP", 0, 0},  {7, "ADD", 0, 0},  {8, "MAD", 0, 0},         {9, "SLT", 0, 0},
    {10, "SGE", 0, 0},  {11, "FRC", 0, 0}, {12, "MIN", 0, 0}, {13, "MAX", 0, 0},        {14, "DP3", 0, 0},
    {15, "DP4", 0, 0},  {16, "DST", 0, 0}, {17, "ABS", 0, 0}, {18, "!!ARBfp1.0", 0, 0}, {27, "TEX", 0, 0},
    {-1, nullptr, 0, 0}};

const GcxConversionEntry CGcxAssemblerConversionOGL_ARB_FP10::kDeclarations[] = {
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

const GcxConversionEntry CGcxAssemblerConversionOGL_ARB_FP10::kOutputs[] = {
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
