// What the ARB and vertex program 1.1 converters share: every assembly instruction becomes one program
// line with the same operand order, and only register names are rewritten, by the converter's tables.
#pragma once

#include <string>
#include <vector>

#include "glowcraft/conversion/CGcxAssemblerConversion.h"

namespace glowcraft {

// The tables and limits of one program language.
struct GcxProgramLineForm {
  const GcxConversionEntry* instructions;  // the rows past the shared ones
  const GcxConversionEntry* declarations;
  const GcxConversionEntry* outputs;
  const char* versionText;  // written after the version line's opcode and a blank
  const char* footer;
  int32_t temporaries;        // R0 up to this count
  int32_t constantRegisters;  // c[0] up to this count
  bool addressRegister;       // A0 exists
  bool literals;              // def lines become named parameters
  bool fragment;              // "tex" loads texture coordinates, the version line declares v0 and v1
};

class CGcxProgramLineConversion : public CGcxAssemblerConversion {
 public:
  // The instruction rows of ids 0 to 17, the same in every language; a converter's own rows come first.
  static const GcxConversionEntry kInstructions[];

 protected:
  CGcxProgramLineConversion(const std::string& text, const GcxProgramLineForm& form);

  void WriteFooter() override;
  void ConvertInstruction(int32_t id, const std::vector<std::string>& operands) override;
  void ConvertDeclaration(int32_t id, const std::string& registerName) override;

  GcxReplacementList replacements;

 private:
  // The operand's program text into out; false when no rule or pair covers its register.
  bool RewriteOperand(const std::string& operand, std::string& out) const;
  void ConvertLiteral(const std::vector<std::string>& operands);
  void ConvertTexture(const std::vector<std::string>& operands);

  const GcxProgramLineForm& m_form;
  GcxReplacementList m_literals;  // constants given by def lines, named by their register
  bool m_versionSeen = false;
};

}  // namespace glowcraft
