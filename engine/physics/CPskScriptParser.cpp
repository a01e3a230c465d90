/*
 * Turns physics script text into keyword codes, material settings and shape rotations, using the
 * cursor functions of CUtlScriptParser. ReadWord and ReadWordId hop from word to word whatever
 * punctuation lies between, while Expect and IsNext check punctuation where a header needs it.
 * They share one cursor and the code here does not rewind it, so a caller cannot retry from the
 * old place after a failed read. ReadMaterialBlock writes straight into a material obtained from
 * CPskMain; ReadShapeRotation gives its block to a second parser.
 */
#include "engine/physics/CPskScriptParser.h"

#include "code_shared/base/CMatMath.h"
#include "engine/physics/CPskMain.h"
#include "engine/physics/CPskMaterial.h"

// The entry with code -1 closes the table, so new keywords go above it.
const CBaseKeyword kPskScriptKeywords[] = {
    {"wheel", kPskKeyWheel},
    {"material", kPskKeyMaterial},
    {"box", kPskKeyBox},
    {"capsule", kPskKeyCapsule},
    {"sphere", kPskKeySphere},
    {"gears", kPskKeyGears},
    {"reference", kPskKeyReference},
    {"massposition", kPskKeyMassPosition},
    {"mass", kPskKeyMass},
    {"angulardamping", kPskKeyAngularDamping},
    {"lineardamping", kPskKeyLinearDamping},
    {"density", kPskKeyDensity},
    {"freezeAxis", kPskKeyFreezeAxis},
    {"kinematic", kPskKeyKinematic},
    {"userdata", kPskKeyUserData},
    {"actor", kPskKeyActor},
    {"joint", kPskKeyJoint},
    {"spherical", kPskKeySpherical},
    {"revolute", kPskKeyRevolute},
    {"pointonline", kPskKeyPointOnLine},
    {"prismatic", kPskKeyPrismatic},
    {"end", -1},
};

namespace {

const CBaseKeyword kPskMaterialKeywords[] = {
    {"disableFriction", MakeKeywordCode("dsfr")}, {"restitution", MakeKeywordCode("rsti")},
    {"staticFriction", MakeKeywordCode("stfr")},  {"dynamicFriction", MakeKeywordCode("dyfr")},
    {"anisotropy", MakeKeywordCode("ansi")},      {"", -1},
};

const CBaseKeyword kPskShapeKeywords[] = {{"Rotate", MakeKeywordCode("rota")}, {"", -1}};

// Looks at the first character only: a lone "-" passes here and is left to ReadFloat.
bool PskScriptStartsNumber(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.'; }

}  // namespace

bool CPskScriptParser::ReadWord(std::string& out) {
  out.clear();
  while (!IsAtEnd()) {
    char after = 0;
    // Letters inside a comment must not be taken for a word. A lone slash falls through and is
    // dropped like other punctuation.
    if (IsAt('/') && PeekNext(after) && (after == '/' || after == '*')) {
      SkipComments(false);
      continue;
    }
    if (IsLetter()) return ReadIdentifier(out);
    // Quotes get no special treatment: on "flesh" in quotes the word read is flesh. Names that
    // matter have to be read with ReadQuotedString first.
    Next();
  }
  return false;
}

int32_t CPskScriptParser::ReadWordId(std::string& out) {
  if (!ReadWord(out)) return -1;
  return FindKeyword(kPskScriptKeywords, out);
}

bool CPskScriptParser::IsNext(char c) {
  // Blanks and comments before the byte are passed for good; the byte itself stays for Expect to
  // step over.
  if (!SkipWhitespace(false) || !SkipComments(false)) return false;
  return IsAt(c);
}

bool CPskScriptParser::Expect(char c) {
  if (!IsNext(c)) return false;
  Next();
  return true;
}

bool CPskScriptParser::ReadNumberOnLine(float& out) {
  if (!HasMoreOnLine()) return false;
  SkipWhitespace(true);
  if (!PskScriptStartsNumber(Current())) return false;
  return ReadFloat(out);
}

bool CPskScriptParser::ReadMaterialBlock(CPskMain& main) {
  std::string name;
  if (!Expect('(') || !ReadQuotedString(name) || !Expect(')') || !Expect('{')) return false;
  // Made before the keys are read, so a block that is cut short still leaves the material behind
  // with the keys read so far.
  CPskMaterial* material = main.CreateMaterial(name);
  for (;;) {
    if (!SkipWhitespace(false) || !SkipComments(false)) return false;
    if (IsAt('}')) {
      Next();
      return true;
    }
    std::string word;
    if (!IsLetter() || !ReadIdentifier(word)) {
      SkipLine(true);
      continue;
    }
    const int32_t code = FindKeyword(kPskMaterialKeywords, word);
    float v[3] = {0, 0, 0};
    if (!material || code == -1) {
      SkipLine(true);
    } else if (code == MakeKeywordCode("dsfr")) {
      material->m_disableFriction = true;
    } else if (code == MakeKeywordCode("rsti")) {
      if (ReadNumberOnLine(v[0])) material->SetRestitution(v[0]);
    } else if (code == MakeKeywordCode("stfr")) {
      // Both values or neither: with only one number on the line the second read fails and the
      // material keeps its old friction.
      if (ReadNumberOnLine(v[0]) && ReadNumberOnLine(v[1])) material->SetStaticFriction(v[0], v[1]);
    } else if (code == MakeKeywordCode("dyfr")) {
      if (ReadNumberOnLine(v[0]) && ReadNumberOnLine(v[1])) material->SetDynamicFriction(v[0], v[1]);
    } else if (code == MakeKeywordCode("ansi")) {
      if (ReadNumberOnLine(v[0]) && ReadNumberOnLine(v[1]) && ReadNumberOnLine(v[2]))
        material->SetAnisotropy(CMatVector3(v[0], v[1], v[2]));
    }
  }
}

bool CPskScriptParser::ReadShapeRotation(CMatVector3& degrees) {
  degrees = CMatVector3();
  if (!Expect('{')) return true;  // the block is optional
  // The copy ends where the block ends, so the loop below stops at the end of the text instead of
  // looking for a brace.
  CPskScriptParser block(ReadRawBlock());
  for (;;) {
    if (!block.SkipWhitespace(false) || !block.SkipComments(false)) return true;
    std::string word;
    if (block.IsLetter() && block.ReadIdentifier(word) && FindKeyword(kPskShapeKeywords, word) != -1) {
      float v[3] = {0, 0, 0};
      block.ReadVector3(v);
      // A later Rotate replaces an earlier one; angles are not added up.
      degrees = CMatVector3(v[0], v[1], v[2]);
    } else {
      block.SkipLine(false);
    }
  }
}
