// The shared part of the shader assembly converters: splits the text into statements in one forward pass,
// tells instructions from input declarations, collects each instruction's operand texts and hands every
// statement to the converter, which appends its translation to output.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "glowcraft/base/CBaseKeyword.h"
#include "glowcraft/base/CBaseStringParser.h"
#include "glowcraft/shaders/GcxShaderVariant.h"

namespace glowcraft {

// A row of a converter's table: id, replacement text, kind and flags; a row with id -1 ends the table.
struct GcxConversionEntry {
  int32_t id;
  const char* text;
  int32_t kind;
  int32_t flags;
};

// Register names as written in the assembly and their replacements; the first pair of a name wins.
class GcxReplacementList {
 public:
  void Add(const std::string& name, const std::string& replacement) {
    m_pairs.emplace_back(name, replacement);
  }
  // The replacement of the first pair named name, or null.
  const std::string* Find(const std::string& name) const;

 private:
  std::vector<std::pair<std::string, std::string>> m_pairs;
};

// An operand taken apart, and the form of its register: a register-file letter and a number ('r3'), or a
// constant read relative to an address register component ('c5[a0.x]').
struct GcxOperandParts {
  std::string negation, name, suffix;
  int32_t number = -1;  // the digits after the first character, -1 without
  bool plain = false;
  bool relative = false;
};

class CGcxAssemblerConversion {
 public:
  // Instruction ids of the keyword table.
  enum : int32_t {
    kMov = 0,
    kDef = 1,
    kMul = 2,
    kExp = 3,
    kLog = 4,
    kRsq = 5,
    kRcp = 6,
    kAdd = 7,
    kMad = 8,
    kSlt = 9,
    kSge = 10,
    kFrc = 11,
    kMin = 12,
    kMax = 13,
    kDp3 = 14,
    kDp4 = 15,
    kDst = 16,
    kAbs = 17,
    kVersion = 18,
    kSinCos = 19,
    kNrm = 20,
    kLrp = 21,
    kMova = 22,
    kDcl = 23,
    kDcl2D = 24,
    kDcl3D = 25,
    kDclCube = 26,
    kTex = 27,
    kTexLd = 28
  };
  static const CBaseKeyword kInstructionKeywords[];
  static const int32_t kOperandCounts[][2];  // id and operand count, ended by id -1
  static const CBaseKeyword kDeclarationKeywords[];
  static const CBaseKeyword kOutputRegisterKeywords[];

  CGcxAssemblerConversion(const CGcxAssemblerConversion&) = delete;
  CGcxAssemblerConversion& operator=(const CGcxAssemblerConversion&) = delete;
  virtual ~CGcxAssemblerConversion();

  // The converted program, complete after construction.
  std::string output;
  // Whether every statement was translated; only then may output reach a host.
  bool IsComplete() const { return m_untranslated.empty(); }
  // The statements that were not translated, in text order.
  const std::vector<std::string>& GetUntranslated() const { return m_untranslated; }

  // Reads one operand text: the non-blank characters before the next ',' or newline; false at the end.
  static bool ReadOperand(CBaseStringParser& parser, std::string& out);
  // Takes one operand text apart into register name, negation ("-" or empty) and component suffix.
  static bool SplitOperand(CBaseStringParser& parser, std::string& name, std::string& negation,
                           std::string& suffix);
  // The array index text of a constant register name: 'c5[a0.x]' gives 'A0.x+5', 'c12' gives '12'.
  static std::string MakeIndexExpression(const std::string& name);
  // The first row of table with id, or null.
  static const GcxConversionEntry* FindConversionEntry(const GcxConversionEntry* table, int32_t id);
  // The name of output register id into out; false when the table has no such id.
  static bool GetOutputRegisterName(int32_t id, std::string& out);
  // The operand count the driver reads for an instruction id.
  static int32_t GetOperandCount(int32_t id);

 protected:
  CGcxAssemblerConversion(const std::string& text, const GcxShaderConstant* constants,
                          uint32_t constantCount);

  // Runs the conversion; each converter's constructor calls it last.
  void Convert();
  // Fills list with the output registers the converter's table replaces.
  static void AddOutputRegisters(const GcxConversionEntry* outputs, GcxReplacementList& list);

  virtual void WriteHeader() {}
  virtual void WriteFooter() {}
  virtual void ConvertInstruction(int32_t id, const std::vector<std::string>& operands) = 0;
  virtual void ConvertDeclaration(int32_t id, const std::string& registerName) = 0;

  // Records a statement the converter could not translate.
  void MarkUntranslated(const std::string& statement) { m_untranslated.push_back(statement); }
  // The statement being converted as it was read (its word and operands), for the untranslated list.
  std::string DescribeStatement(const std::vector<std::string>& operands) const;
  void MarkUntranslated(const std::vector<std::string>& operands) {
    MarkUntranslated(DescribeStatement(operands));
  }
  // The decimal number from text[at] to end (at most six digits); -1 when no digit stands at at.
  static int32_t ReadNumber(const std::string& text, size_t at, size_t& end);
  // Whether a component suffix is a dot and one to four component letters (xyzw or rgba).
  static bool IsComponentSuffix(const std::string& suffix);
  // Splits operand and tells its register's form; false when it has no name or its suffix is not one.
  static bool TakeOperandApart(const std::string& operand, GcxOperandParts& parts);
  // Whether text is a decimal number as a def line writes it.
  static bool IsDecimalLiteral(const std::string& text);

  const GcxShaderConstant* constants;
  uint32_t constantCount;
  std::string source;
  std::unique_ptr<CBaseStringParser> parser;

 private:
  bool IsModel3VersionLine(const std::string& word) const;
  void SkipStray();

  std::vector<std::string> m_untranslated;
  std::string m_word;  // the word of the current statement
  std::vector<std::string> m_operands;
};

}  // namespace glowcraft
