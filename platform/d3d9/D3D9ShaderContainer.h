// The layer's shader bytecode: a valid token stream of a version token, one comment block tagged "GLSL"
// carrying the program text, and the end token. Everything above the layer treats it as bytecode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace D3D9Shader {

constexpr uint32_t kVertexVersionBase = 0xFFFE0000u;
constexpr uint32_t kPixelVersionBase = 0xFFFF0000u;
constexpr uint32_t kEndToken = 0x0000FFFFu;
constexpr uint32_t kCommentToken = 0xFFFEu;
constexpr uint32_t kGlslTag = 0x4C534C47u;  // "GLSL" in memory order
constexpr size_t kMaxTokens = 1u << 20;

struct Container {
  bool pixel = false;
  uint16_t version = 0;  // 0x200, 0x300
  std::string glsl;
};

// Tokens of a container for the program text; version is 0x200 or 0x300 style.
std::vector<uint32_t> Build(bool pixel, uint16_t version, const std::string& glsl);
// Checks a token stream of at most maxTokens tokens and takes out the program. False when it is not a
// well-formed container (no version, no tagged comment, a comment past the end, no end token).
bool Parse(const uint32_t* tokens, size_t maxTokens, Container* out);

}  // namespace D3D9Shader
