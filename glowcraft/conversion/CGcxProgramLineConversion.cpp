/*
 * Turns each assembly instruction into one line of program text, keeping the operand order and
 * rewriting register names by the tables and limits of a GcxProgramLineForm. Lines are appended to
 * output as the statements arrive, so a register must be declared before it is read: dcl lines
 * fill replacements, def lines fill m_literals, and later operands look names up there. Until the
 * version line sets m_versionSeen, no operand counts as covered. A failed operand does not
 * suppress its line; the text is still written and the statement is recorded as untranslated.
 */
#include "glowcraft/conversion/CGcxProgramLineConversion.h"

namespace glowcraft {

const GcxConversionEntry CGcxProgramLineConversion::kInstructions[] = {
    {0, "MOV", 0, 0},  {1, "DEF", 0, 0},  {2, "MUL", 0, 0},  {3, "EXP", 0, 0},   {4, "LOG", 0, 0},
    {5, "RSQ", 0, 0},  {6, "RCP", 0, 0},  {7, "ADD", 0, 0},  {8, "MAD", 0, 0},   {9, "SLT", 0, 0},
    {10, "SGE", 0, 0}, {11, "FRC", 0, 0}, {12, "MIN", 0, 0}, {13, "MAX", 0, 0},  {14, "DP3", 0, 0},
    {15, "DP4", 0, 0}, {16, "DST", 0, 0}, {17, "ABS", 0, 0}, {-1, nullptr, 0, 0}};

// Only the output registers are entered here; no text is converted yet. m_form is a reference, so
// the form must outlive the converter.
CGcxProgramLineConversion::CGcxProgramLineConversion(const std::string& text, const GcxProgramLineForm& form)
    : CGcxAssemblerConversion(text, nullptr, 0), m_form(form) {
  AddOutputRegisters(form.outputs, replacements);
}

void CGcxProgramLineConversion::WriteFooter() {
  // Without its version line the program declares nothing and no host loads it.
  if (!m_versionSeen) MarkUntranslated("missing version line");
  output += m_form.footer;
}

bool CGcxProgramLineConversion::RewriteOperand(const std::string& operand, std::string& out) const {
  GcxOperandParts parts;
  const bool split = TakeOperandApart(operand, parts);
  if (!split) {
    // Still written as it stands, for the untranslated text.
    out = parts.negation + parts.name + parts.suffix;
    return false;
  }
  const std::string& name = parts.name;
  bool covered = false;
  std::string text;
  const std::string* replacement = nullptr;
  if (name[0] == 'r') {
    text = "R" + name.substr(1);
    // With nine temporaries r8 is covered and r9 is not, though R9 is still written for the
    // untranslated text.
    covered = parts.plain && parts.number < m_form.temporaries;
  } else if (name[0] == 'a') {
    text = "A" + name.substr(1);
    covered = parts.plain && parts.number == 0 && m_form.addressRegister;
  } else if (name[0] == 'c' && parts.plain && (replacement = m_literals.Find(name))) {
    // A constant from a def line is read by its own name, c3 and not c[3]. The relative c3[a0.x]
    // is not plain, so it falls through to the array.
    text = *replacement;
    covered = true;
  } else if (name[0] == 'c') {
    text = "c[" + MakeIndexExpression(name) + "]";
    // The fourth character from the end is the address register's digit: '0' in c5[a0.x], which is
    // covered, and '1' in c0[a1.x], which is not.
    covered = (parts.plain && parts.number < m_form.constantRegisters) ||
              (parts.relative && m_form.addressRegister && name[name.size() - 4] == '0');
  } else if ((replacement = replacements.Find(name))) {
    text = *replacement;
    covered = true;
  } else {
    text = name;
  }
  out = parts.negation + text + parts.suffix;
  return covered && m_versionSeen;
}

void CGcxProgramLineConversion::ConvertInstruction(int32_t id, const std::vector<std::string>& operands) {
  const GcxConversionEntry* entry = FindConversionEntry(m_form.instructions, id);
  if (!entry) entry = FindConversionEntry(kInstructions, id);
  if (!entry) {
    MarkUntranslated(operands);
    return;
  }
  if (id == kDef && m_form.literals) return ConvertLiteral(operands);
  if (id == kTex && m_form.fragment) return ConvertTexture(operands);
  bool complete = id != kDef;  // a language without literals has no form for them
  if (id == kVersion) {
    // Must be read before the flag is set: a second version line is written again but counts as
    // untranslated.
    complete = !m_versionSeen;
    m_versionSeen = true;
    if (m_form.fragment) {
      replacements.Add("v0", "v0");
      replacements.Add("v1", "v1");
    }
  }
  const bool address = id == kMov && !operands.empty() && !operands[0].empty() && operands[0][0] == 'a';
  output += address ? "ARL" : entry->text;
  output += " ";
  for (size_t i = 0; i < operands.size(); ++i) {
    std::string text;
    // The &= does not short-circuit, so the operands after a failed one are still rewritten and
    // the line keeps its full length.
    complete &= RewriteOperand(operands[i], text);
    output += text;
    if (i + 1 < operands.size()) output += ", ";
  }
  output += id == kVersion ? m_form.versionText : ";";
  output += "\n";
  if (!complete) MarkUntranslated(operands);
}

// 'def cN, x, y, z, w' names its four values as written: 'PARAM cN = {x, y, z, w};'.
void CGcxProgramLineConversion::ConvertLiteral(const std::vector<std::string>& operands) {
  GcxOperandParts parts;
  // The order of the tests matters: the count guards operands[0], and the name is looked at after
  // the operand has been taken apart. A second def of the same register is refused.
  bool valid = operands.size() == 5 && TakeOperandApart(operands[0], parts) && parts.name[0] == 'c' &&
               parts.plain && parts.suffix.empty() && parts.negation.empty() && !m_literals.Find(parts.name);
  for (size_t i = 1; valid && i < operands.size(); ++i) valid = IsDecimalLiteral(operands[i]);
  if (!valid) {
    MarkUntranslated(operands);
    return;
  }
  m_literals.Add(parts.name, parts.name);
  output += "PARAM " + parts.name + " = {" + operands[1] + ", " + operands[2] + ", " + operands[3] + ", " +
            operands[4] + "};\n";
}

// 'tex tN' declares the temporary tN once and loads texture N at texture coordinate N into it.
void CGcxProgramLineConversion::ConvertTexture(const std::vector<std::string>& operands) {
  const std::string& target = operands.empty() ? std::string() : operands[0];
  if (target.size() != 2 || target[0] != 't' || target[1] < '0' || target[1] > '3') {
    MarkUntranslated(operands);
    return;
  }
  const std::string d(1, target[1]);
  if (!replacements.Find(target)) {
    output += "TEMP t" + d + ";\n";
    replacements.Add(target, target);
  }
  output += "TEX t" + d + ", fragment.texcoord[" + d + "], texture[" + d + "], 2D;\n";
}

void CGcxProgramLineConversion::ConvertDeclaration(int32_t id, const std::string& registerName) {
  const GcxConversionEntry* entry = FindConversionEntry(m_form.declarations, id);
  size_t end = 0;
  // The number must reach the end of the name, so v5 passes and v5x is refused.
  if (!entry || registerName.size() < 2 || registerName[0] != 'v' || ReadNumber(registerName, 1, end) < 0 ||
      end != registerName.size()) {
    MarkUntranslated(std::vector<std::string>{registerName});
    return;
  }
  replacements.Add(registerName, entry->text);
}

}  // namespace glowcraft
