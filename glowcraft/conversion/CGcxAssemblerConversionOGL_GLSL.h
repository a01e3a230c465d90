// Vertex or pixel shader assembly of models 2.0 and 3.0 to GLSL (legacy built-ins): each instruction
// becomes an assignment, sampler declarations and literal constants are gathered in front of the program.
#pragma once

#include <string>
#include <vector>

#include "glowcraft/conversion/CGcxAssemblerConversion.h"

namespace glowcraft {

class CGcxAssemblerConversionOGL_GLSL : public CGcxAssemblerConversion {
 public:
  static const GcxConversionEntry kInstructions[];
  static const GcxConversionEntry kDeclarations[];
  static const GcxConversionEntry kOutputs[];
  // The two constant vectors a sincos statement names, and how near a record must come to them.
  static const float kSinCosVectors[2][4];
  static constexpr float kSinCosTolerance = 0.0001f;
  // The uniform arrays the constant registers read: one per stage, since one name is one variable across
  // the linked stages.
  static constexpr const char* kVertexConstants = "globalConstTable";
  static constexpr const char* kPixelConstants = "pixelConstTable";
  static constexpr int32_t kVertexConstantCount = 256;
  static constexpr int32_t kPixelConstantCount = 224;

  // Converts text at once; constants are the variant's literal records (sincos reads them), may be null.
  CGcxAssemblerConversionOGL_GLSL(const std::string& text, bool vertexStage,
                                  const GcxShaderConstant* constants, uint32_t constantCount);

 protected:
  void WriteHeader() override;
  void WriteFooter() override;
  void ConvertInstruction(int32_t id, const std::vector<std::string>& operands) override;
  void ConvertDeclaration(int32_t id, const std::string& registerName) override;

  GcxReplacementList replacements;
  bool vertexStage;
  std::string declarations;

 private:
  struct Source {
    std::string text;      // negation and name
    std::string swizzle;   // four letters
    bool texture = false;  // a 't' register
  };
  struct Literal {
    int32_t registerIndex;
    float values[4];
  };
  // The operand as a source: false when no rule or pair covers its register.
  bool ReadSource(const std::string& operand, Source& out) const;
  bool ConvertSampler(int32_t id, const GcxConversionEntry& row, const std::vector<std::string>& operands);
  bool ConvertLiteral(const std::vector<std::string>& operands);
  bool ConvertSinCos(const std::string& destination, const std::string& mask,
                     const std::vector<std::string>& operands);
  // Whether constant register number holds one of the sincos vectors: a def line, else a record.
  bool IsSinCosConstant(const std::string& operand) const;

  std::vector<Literal> m_literals;
  // Kept from one statement to the next for their room.
  std::vector<Source> m_sources;
  std::string m_value;
  mutable GcxOperandParts m_parts;
  std::vector<std::pair<std::string, int32_t>> m_samplers;  // name and declaration id
};

}  // namespace glowcraft
