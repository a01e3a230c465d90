// gcx-convert --to arbfp|arbvp|vp11|glsl-vs|glsl-fs [--constants FILE] < in.asm
// Prints the converted program. When a statement cannot be translated, the statements left out go to
// stderr, one a line, and the exit status is 1. A constants file holds one record a line: the register
// number (0 to 255) and four values.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "glowcraft/conversion/CGcxAssemblerConversionOGL_ARB_FP10.h"
#include "glowcraft/conversion/CGcxAssemblerConversionOGL_ARB_VP10.h"
#include "glowcraft/conversion/CGcxAssemblerConversionOGL_GLSL.h"
#include "glowcraft/conversion/CGcxAssemblerConversionOGL_VP11.h"

using namespace glowcraft;

namespace {

// The 2 becomes the exit status, apart from the 1 that stands for an incomplete conversion.
int Usage() {
  std::cerr << "usage: gcx-convert --to arbfp|arbvp|vp11|glsl-vs|glsl-fs [--constants FILE] < in.asm\n";
  return 2;
}

// Appends to out and stops at the first bad record, so after a failure out may hold the records
// before it.
bool ReadConstants(const std::string& path, std::vector<GcxShaderConstant>& out) {
  std::ifstream file(path);
  if (!file) {
    std::cerr << "gcx-convert: cannot read " << path << "\n";
    return false;
  }
  std::string line;
  // Blank lines are counted too, so the number in an error matches the one an editor shows.
  for (int number = 1; std::getline(file, line); ++number) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    std::istringstream fields(line);
    int registerIndex = -1;
    GcxShaderConstant record{};
    std::string rest;
    // Reading one more word must fail: if it succeeds, the line has a sixth field and is rejected.
    if (!(fields >> registerIndex >> record.x >> record.y >> record.z >> record.w) || (fields >> rest) ||
        registerIndex < 0 || registerIndex > 255) {
      std::cerr << "gcx-convert: " << path << ":" << number
                << ": expected a register 0-255 and four values\n";
      return false;
    }
    // The range check above makes this narrowing lossless.
    record.registerIndex = static_cast<uint8_t>(registerIndex);
    out.push_back(record);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string to, constantsPath;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    // An option given last, without its value, fails this test and ends in the usage text.
    if (option == "--to" && i + 1 < argc) {
      to = argv[++i];
    } else if (option == "--constants" && i + 1 < argc) {
      constantsPath = argv[++i];
    } else {
      return Usage();
    }
  }
  std::vector<GcxShaderConstant> constants;
  if (!constantsPath.empty() && !ReadConstants(constantsPath, constants)) return 2;
  // Input is read to its end before the target is looked at, so an unknown target is reported only
  // then.
  std::stringstream input;
  input << std::cin.rdbuf();
  const std::string text = input.str();
  // Declared after constants and so destroyed before them; the GLSL conversion gets a pointer into
  // that vector. Constants are read and checked for the other targets too, but not passed on.
  std::unique_ptr<CGcxAssemblerConversion> conversion;
  if (to == "arbfp")
    conversion = std::make_unique<CGcxAssemblerConversionOGL_ARB_FP10>(text);
  else if (to == "arbvp")
    conversion = std::make_unique<CGcxAssemblerConversionOGL_ARB_VP10>(text);
  else if (to == "vp11")
    conversion = std::make_unique<CGcxAssemblerConversionOGL_VP11>(text);
  else if (to == "glsl-vs" || to == "glsl-fs")
    conversion = std::make_unique<CGcxAssemblerConversionOGL_GLSL>(
        text, to == "glsl-vs", constants.empty() ? nullptr : constants.data(),
        static_cast<uint32_t>(constants.size()));
  else
    return Usage();
  // What could be translated is printed even when the conversion is incomplete; the exit status
  // tells the difference.
  std::fwrite(conversion->output.data(), 1, conversion->output.size(), stdout);
  for (const std::string& statement : conversion->GetUntranslated())
    std::cerr << "untranslated: " << statement << "\n";
  return conversion->IsComplete() ? 0 : 1;
}
