/*
 * Translates assembler shader text by walking it one statement at a time. Convert reads a word,
 * looks it up among the instructions and then the declarations, gathers what belongs to it and
 * passes it on. Text that neither table knows goes to MarkUntranslated, and the walk continues.
 * Convert, ReadOperand and SkipStray share one parser position, and the loop ends only because
 * each round moves it forward. The helpers that split and classify operands work on the text of a
 * single operand and use only their arguments and constant tables.
 */
#include "glowcraft/conversion/CGcxAssemblerConversion.h"

namespace glowcraft {

namespace {

// The zero byte, newline and all bytes outside ASCII are blank here, as in the parser's own
// whitespace rule. Code for which a newline matters must test for it before calling this.
bool IsBlank(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u <= 0x20 || u >= 0x80;
}

bool IsIdentifierCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Several spellings may share an id: "expp" and "exp" both give kExp, and the four version words
// give kVersion. The lookup ends at the row with the empty name, so new rows go above it.
const CBaseKeyword CGcxAssemblerConversion::kInstructionKeywords[] = {
    {"mov", kMov},          {"def", kDef},
    {"mul", kMul},          {"expp", kExp},
    {"exp", kExp},          {"log", kLog},
    {"rsq", kRsq},          {"rcp", kRcp},
    {"add", kAdd},          {"mad", kMad},
    {"slt", kSlt},          {"sge", kSge},
    {"frc", kFrc},          {"min", kMin},
    {"max", kMax},          {"dp3", kDp3},
    {"dp4", kDp4},          {"dst", kDst},
    {"abs", kAbs},          {"vs_1_1", kVersion},
    {"vs_2_0", kVersion},   {"ps_1_1", kVersion},
    {"ps_2_0", kVersion},   {"sincos", kSinCos},
    {"nrm", kNrm},          {"lrp", kLrp},
    {"mova", kMova},        {"dcl", kDcl},
    {"dcl_2d", kDcl2D},     {"dcl_3d", kDcl3D},
    {"dcl_cube", kDclCube}, {"tex", kTex},
    {"texld", kTexLd},      {"", -1}};

// Counts include the destination: mad has 4, and def has its register plus four numbers. An
// instruction with no row here counts as having no operands, and Convert would then take its
// operands for new statements.
const int32_t CGcxAssemblerConversion::kOperandCounts[][2] = {
    {kMov, 2},   {kDef, 5},   {kMul, 3},     {kExp, 2},    {kLog, 2},   {kRsq, 2}, {kRcp, 2},  {kAdd, 3},
    {kMad, 4},   {kSlt, 3},   {kSge, 3},     {kFrc, 2},    {kMin, 3},   {kMax, 3}, {kDp3, 3},  {kDp4, 3},
    {kDst, 3},   {kAbs, 2},   {kVersion, 0}, {kSinCos, 4}, {kNrm, 2},   {kLrp, 4}, {kMova, 2}, {kDcl, 1},
    {kDcl2D, 1}, {kDcl3D, 1}, {kDclCube, 1}, {kTex, 1},    {kTexLd, 3}, {-1, 0}};

// Names match only as a whole, so "dcl_texcoord0" is not found here and Convert records it as
// untranslated.
const CBaseKeyword CGcxAssemblerConversion::kDeclarationKeywords[] = {{"dcl_position", 0},
                                                                      {"dcl_normal", 1},
                                                                      {"dcl_binormal", 2},
                                                                      {"dcl_tangent", 3},
                                                                      {"dcl_color", 4},
                                                                      {"dcl_color1", 5},
                                                                      {"dcl_texcoord", 6},
                                                                      {"dcl_texcoord1", 7},
                                                                      {"dcl_texcoord2", 8},
                                                                      {"dcl_texcoord3", 9},
                                                                      {"dcl_texcoord4", 10},
                                                                      {"dcl_texcoord5", 11},
                                                                      {"dcl_texcoord6", 12},
                                                                      {"dcl_texcoord7", 13},
                                                                      {"dcl_blendweight", 14},
                                                                      {"dcl_blendweight1", 15},
                                                                      {"dcl_blendweight2", 16},
                                                                      {"dcl_blendweight3", 17},
                                                                      {"dcl_blendindices", 18},
                                                                      {"dcl_blendindices1", 19},
                                                                      {"dcl_blendindices2", 20},
                                                                      {"dcl_blendindices3", 21},
                                                                      {"", -1}};

const CBaseKeyword CGcxAssemblerConversion::kOutputRegisterKeywords[] = {
    {"oPos", 0}, {"oD0", 1}, {"oD1", 2},  {"oT0", 3},   {"oT1", 4},  {"oT2", 5},  {"oT3", 6}, {"oT4", 7},
    {"oT5", 8},  {"oT6", 9}, {"oT7", 10}, {"oFog", 11}, {"oC0", 12}, {"oC1", 13}, {"", -1}};

// The comparison respects case and the first match wins. The result points into the list itself,
// so it is good only as long as that pair stays in place; null means there is no replacement.
const std::string* GcxReplacementList::Find(const std::string& name) const {
  for (const auto& pair : m_pairs)
    if (pair.first == name) return &pair.second;
  return nullptr;
}

// A null record pointer forces the count to 0, so a loop bounded by constantCount does not touch
// it. The parser is built from the member source, which must therefore be declared ahead of it.
// Both hold the same text, and SkipStray relies on that when it uses a parser position as an index
// into source.
CGcxAssemblerConversion::CGcxAssemblerConversion(const std::string& text,
                                                 const GcxShaderConstant* constantRecords, uint32_t count)
    : constants(constantRecords),
      constantCount(constantRecords ? count : 0),
      source(text),
      parser(std::make_unique<CBaseStringParser>(source, false)) {
  output.reserve(1000);
}

CGcxAssemblerConversion::~CGcxAssemblerConversion() = default;

// Lowercasing first lets "VS_3_0" match as well, in line with the keyword lookup, which ignores
// ASCII case.
bool CGcxAssemblerConversion::IsModel3VersionLine(const std::string& word) const {
  std::string lower;
  for (char c : word) lower += ToLowerAscii(c);
  return lower == "vs_3_0" || lower == "ps_3_0";
}

// Text no statement can start with: a comment to the line end, or one character recorded untranslated.
void CGcxAssemblerConversion::SkipStray() {
  const size_t at = parser->GetPosition();
  const char c = parser->Current();
  // The bound check comes before the look at the next character, so a '/' that ends the text is
  // treated as a stray character.
  const bool comment = c == ';' || (c == '/' && at + 1 < source.size() && source[at + 1] == '/');
  if (!comment) {
    MarkUntranslated(std::string(1, c));
    // This step is what lets Convert get past the character; without it the loop would meet the
    // same one forever.
    parser->Next();
    return;
  }
  while (!parser->IsAtEnd() && parser->Current() != '\n') parser->Next();
}

// Each round handles one statement, one declaration or one stray piece of text. The header comes
// before the first and the footer after the last, also when the text is empty.
void CGcxAssemblerConversion::Convert() {
  WriteHeader();
  for (;;) {
    if (!parser->SkipWhitespace(false)) break;
    // A leading '+' is dropped, and the statement behind it is converted like any other.
    if (parser->Current() == '+') {
      parser->Next();
      if (!parser->SkipWhitespace(false)) break;
    }
    // ReadIdentifier returns true without moving when no identifier starts here, so such
    // characters must be filtered out first or the loop would not end.
    if (!IsIdentifierCharacter(parser->Current())) {
      SkipStray();
      continue;
    }
    parser->ReadIdentifier(m_word);
    const int32_t id = FindKeyword(kInstructionKeywords, m_word.c_str());
    if (id >= 0) {
      // One list for every statement: its texts keep their room from one statement to the next.
      const int32_t count = GetOperandCount(id);
      m_operands.resize(size_t(count));
      // The result can be ignored because ReadOperand clears the text before anything else: an
      // operand missing at the end of the text is empty, not a leftover from an earlier statement.
      for (std::string& operand : m_operands) ReadOperand(*parser, operand);
      ConvertInstruction(id, m_operands);
      continue;
    }
    const int32_t declaration = FindKeyword(kDeclarationKeywords, m_word.c_str());
    if (declaration < 0) {
      // Model 3.0 version lines are dropped on purpose; any other word is a statement left out.
      if (!IsModel3VersionLine(m_word)) MarkUntranslated(m_word);
      continue;
    }
    // Declared afresh each time, since ReadIdentifier leaves its target unchanged at the end of
    // the text; the name is then empty.
    std::string registerName;
    parser->ReadIdentifier(registerName);
    // A declaration's component suffix ('v1.xy') belongs to it.
    if (parser->Current() == '.') {
      parser->Next();
      while (IsIdentifierCharacter(parser->Current())) parser->Next();
    }
    ConvertDeclaration(declaration, registerName);
  }
  WriteFooter();
}

// An id is added only if it has both a register name and a row in outputs, so a table may leave
// out registers it does not support.
void CGcxAssemblerConversion::AddOutputRegisters(const GcxConversionEntry* outputs,
                                                 GcxReplacementList& list) {
  for (int32_t id = 0; id <= 14; ++id) {
    std::string name;
    const GcxConversionEntry* entry = FindConversionEntry(outputs, id);
    if (GetOutputRegisterName(id, name) && entry) list.Add(name, entry->text);
  }
}

// Reads one operand and uses up the comma behind it. In " r0, c1" the first call yields "r0" and
// stops after the comma, and the second skips the blank and yields "c1". Returns false, with out
// empty, when no text is left.
bool CGcxAssemblerConversion::ReadOperand(CBaseStringParser& parser, std::string& out) {
  out.clear();
  if (IsBlank(parser.Current()) && !parser.SkipWhitespace(false)) return false;
  if (parser.IsAtEnd()) return false;
  while (!parser.IsAtEnd()) {
    const char c = parser.Current();
    if (c == ',') {
      parser.Next();
      break;
    }
    // The newline is left in place for the next read, and it must be tested before IsBlank, which
    // would accept it too.
    if (c == '\n') break;
    if (IsBlank(c)) {
      if (!out.empty()) break;
    } else {
      out += c;
    }
    parser.Next();
  }
  return true;
}

// Cuts "-c4[a0.x].xyz" into name "c4[a0.x]", negation "-" and suffix ".xyz"; the suffix keeps its
// dot. The parts are cleared first, so an absent one comes back empty.
bool CGcxAssemblerConversion::SplitOperand(CBaseStringParser& parser, std::string& name,
                                           std::string& negation, std::string& suffix) {
  name.clear();
  negation.clear();
  suffix.clear();
  int depth = 0;
  bool negated = false;
  for (; !parser.IsAtEnd(); parser.Next()) {
    const char c = parser.Current();
    if (c == '[') {
      ++depth;
    } else if (c == ']') {
      // The depth tells the dots apart: the one in "[a0.x]" belongs to the name, and only a dot
      // outside brackets starts the suffix.
      --depth;
    } else if (c == '.' && depth == 0) {
      for (; !parser.IsAtEnd(); parser.Next()) suffix += parser.Current();
      break;
    } else if (c == '-') {
      negated = true;
      // The loop's own step still runs on continue, so the sign is passed over without entering
      // the name.
      continue;
    }
    name += c;
  }
  if (negated) negation = "-";
  return true;
}

// Builds the array index for a register name: "c12" gives "12", and "c4[a0.x]" gives "A0.x+4",
// with the address register's 'a' raised to a capital. Reading starts at 1 to pass the register
// letter.
std::string CGcxAssemblerConversion::MakeIndexExpression(const std::string& name) {
  size_t at = 1;
  std::string number;
  while (at < name.size() && IsDigit(name[at])) number += name[at++];
  if (at < name.size() && name[at] == '[') {
    std::string index;
    for (++at; at < name.size() && name[at] != ']'; ++at) index += name[at] == 'a' ? 'A' : name[at];
    return index + "+" + number;
  }
  return number;
}

// The table must not be null and must end with a row of id -1. That id marks the end, so asking
// for -1 gives null.
const GcxConversionEntry* CGcxAssemblerConversion::FindConversionEntry(const GcxConversionEntry* table,
                                                                       int32_t id) {
  for (; table->id != -1; ++table)
    if (table->id == id) return table;
  return nullptr;
}

bool CGcxAssemblerConversion::GetOutputRegisterName(int32_t id, std::string& out) {
  return FindKeywordName(id, kOutputRegisterKeywords, out);
}

int32_t CGcxAssemblerConversion::GetOperandCount(int32_t id) {
  for (const auto& row : kOperandCounts) {
    if (row[0] == -1) break;
    if (row[0] == id) return row[1];
  }
  return 0;
}

// Rebuilds the statement from m_word, as in "mov r0, c1", so it must be called before Convert
// reads the next word.
std::string CGcxAssemblerConversion::DescribeStatement(const std::vector<std::string>& operands) const {
  std::string text = m_word;
  for (size_t i = 0; i < operands.size(); ++i) text += (i ? ", " : " ") + operands[i];
  return text;
}

// Reads at most six digits, so the value stays at or below 999999 and cannot overflow; a seventh
// digit gives -1, as does having no digit at all. On success end is the index just after the
// number.
int32_t CGcxAssemblerConversion::ReadNumber(const std::string& text, size_t at, size_t& end) {
  end = at;
  int32_t value = 0;
  while (end < text.size() && IsDigit(text[end])) {
    if (end - at >= 6) return -1;
    value = value * 10 + (text[end++] - '0');
  }
  return end == at ? -1 : value;
}

bool CGcxAssemblerConversion::IsComponentSuffix(const std::string& suffix) {
  // The length includes the dot, so one to four components are allowed, from ".x" to ".xyzw".
  if (suffix.size() < 2 || suffix.size() > 5 || suffix[0] != '.') return false;
  for (size_t i = 1; i < suffix.size(); ++i) {
    switch (suffix[i]) {
      case 'x':
      case 'y':
      case 'z':
      case 'w':
      case 'r':
      case 'g':
      case 'b':
      case 'a':
        break;
      default:
        return false;
    }
  }
  return true;
}

// Returns false for an empty name or a suffix that is not made of components. True means only that
// the operand was split: "oPos" passes with number -1 and neither plain nor relative set, so
// callers must look at those as well.
bool CGcxAssemblerConversion::TakeOperandApart(const std::string& operand, GcxOperandParts& parts) {
  CBaseStringParser split(operand, true);
  SplitOperand(split, parts.name, parts.negation, parts.suffix);
  parts.number = -1;
  // Set before the early return, so a refused operand does not carry flags from an earlier use of
  // the same parts.
  parts.plain = parts.relative = false;
  if (parts.name.empty() || (!parts.suffix.empty() && !IsComponentSuffix(parts.suffix))) return false;
  size_t end = 0;
  parts.number = ReadNumber(parts.name, 1, end);
  const std::string& n = parts.name;
  // "r12" is plain because its number ends with the name. In "c4[a0.x]" the number ends at 2 and
  // the size is 2 + 6, which makes it relative; the size is tested before the characters, so the
  // indexes up to end + 5 stay inside the name.
  parts.plain = parts.number >= 0 && end == n.size();
  // 'c' digits '[' 'a' digit '.' component ']' and nothing after.
  parts.relative = parts.number >= 0 && n[0] == 'c' && n.size() == end + 6 && n[end] == '[' &&
                   n[end + 1] == 'a' && IsDigit(n[end + 2]) && n[end + 3] == '.' &&
                   (n[end + 4] == 'x' || n[end + 4] == 'y' || n[end + 4] == 'z' || n[end + 4] == 'w') &&
                   n[end + 5] == ']';
  return true;
}

// Accepts an optional sign, digits with an optional point, and an optional exponent: "-1", ".5",
// "5." and "1e-3" pass, while "." and "1e" fail.
bool CGcxAssemblerConversion::IsDecimalLiteral(const std::string& text) {
  size_t at = 0;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
  // Counts digits on both sides of the point together, so either side may be empty but not both.
  size_t digits = 0;
  while (at < text.size() && IsDigit(text[at])) ++at, ++digits;
  if (at < text.size() && text[at] == '.') {
    ++at;
    while (at < text.size() && IsDigit(text[at])) ++at, ++digits;
  }
  if (digits == 0) return false;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
    size_t exponent = 0;
    while (at < text.size() && IsDigit(text[at])) ++at, ++exponent;
    if (exponent == 0) return false;
  }
  // Anything left over, such as the 'f' in "1.0f", makes the text no literal, and so does a length
  // above 32 characters.
  return at == text.size() && text.size() <= 32;
}

}  // namespace glowcraft
