// The reader of physics description scripts: the script tokenizer with the physics keyword table, the
// word-by-word reading of the top level and of body blocks, and the material block.
#pragma once

#include <cstdint>
#include <string>

#include "code_shared/base/CMatVector3.h"
#include "code_shared/base/CUtlScriptParser.h"

class CPskMain;

// Codes of the physics keyword table; one table serves the top level, body blocks and joint types.
enum EPskScriptKeyword : int32_t {
  kPskKeyMaterial = 0,
  kPskKeyWheel = 1,
  kPskKeyBox = 2,
  kPskKeySphere = 3,
  kPskKeyCapsule = 4,
  kPskKeyGears = 5,
  kPskKeyReference = 6,
  kPskKeyMassPosition = 7,
  kPskKeyMass = 8,
  kPskKeyDensity = 9,
  kPskKeyAngularDamping = 10,
  kPskKeyLinearDamping = 11,
  kPskKeyFreezeAxis = 12,
  kPskKeyKinematic = 13,
  kPskKeyUserData = 14,
  kPskKeyActor = 15,
  kPskKeyJoint = 16,
  kPskKeySpherical = 17,
  kPskKeyRevolute = 18,
  kPskKeyPointOnLine = 19,
  kPskKeyPrismatic = 20,
};

extern const CBaseKeyword kPskScriptKeywords[];

// Every length of a script is multiplied by this on reading.
constexpr float kPskScriptLengthScale = 5.3f;

class CPskScriptParser : public CUtlScriptParser {
 public:
  explicit CPskScriptParser(const std::string& text) : CUtlScriptParser(text) {}

  // Skips everything that is not a letter (comments included) and reads the identifier there. False at
  // the end of the text.
  bool ReadWord(std::string& out);
  // The next word's code in the physics table, or -1 (also at the end of the text).
  int32_t ReadWordId(std::string& out);

  // Punctuation of headers: true and past it when the next non-blank byte is c.
  bool Expect(char c);
  // True when the next non-blank byte is c; nothing is consumed.
  bool IsNext(char c);
  // A float whose field starts on the current line with a digit, sign or point.
  bool ReadNumberOnLine(float& out);

  // After the word "material": (name) { keys }. Creates or finds the material through main. False when
  // the punctuation is missing.
  bool ReadMaterialBlock(CPskMain& main);
  // After a shape header: an optional braced block with "Rotate" ax ay az (degrees). Answers the rotation.
  bool ReadShapeRotation(CMatVector3& degrees);
};
