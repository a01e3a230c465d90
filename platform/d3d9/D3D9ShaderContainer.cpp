// Writing and checking the layer's shader token streams.
#include "platform/d3d9/D3D9ShaderContainer.h"

#include <cstring>

namespace D3D9Shader {

std::vector<uint32_t> Build(bool pixel, uint16_t version, const std::string& glsl) {
  std::vector<uint32_t> tokens;
  tokens.push_back((pixel ? kPixelVersionBase : kVertexVersionBase) | version);
  // Tag, then the text with at least one terminating zero, padded to whole tokens.
  const size_t textTokens = (glsl.size() + 1 + 3) / 4;
  // The size counts the tag but not the comment token itself. A text of 5 bytes needs 2 tokens, so
  // the size is 3 and the token 0x0003FFFE.
  const size_t commentSize = 1 + textTokens;
  tokens.push_back(uint32_t(commentSize << 16) | kCommentToken);
  tokens.push_back(kGlslTag);
  const size_t at = tokens.size();
  tokens.resize(at + textTokens, 0);
  std::memcpy(&tokens[at], glsl.data(), glsl.size());
  tokens.push_back(kEndToken);
  return tokens;
}

// A null out only checks the stream; otherwise out is written on success alone, so a failed parse
// leaves it as it was.
bool Parse(const uint32_t* tokens, size_t maxTokens, Container* out) {
  if (!tokens || maxTokens < 2) return false;
  if (maxTokens > kMaxTokens) maxTokens = kMaxTokens;
  const uint32_t version = tokens[0];
  const uint32_t base = version & 0xFFFF0000u;
  if (base != kVertexVersionBase && base != kPixelVersionBase) return false;
  Container result;
  result.pixel = base == kPixelVersionBase;
  result.version = uint16_t(version & 0xFFFF);
  bool found = false;
  size_t i = 1;
  while (i < maxTokens) {
    const uint32_t token = tokens[i];
    if (token == kEndToken) {
      if (!found) return false;
      if (out) *out = std::move(result);
      return true;
    }
    if ((token & 0xFFFF) != kCommentToken) return false;  // only comment blocks carry anything here
    const size_t size = token >> 16;
    // The loop keeps i below maxTokens, so this subtraction cannot wrap, and a comment that claims
    // more tokens than remain is refused before its body is read.
    if (size > maxTokens - i - 1) return false;
    if (size >= 1 && tokens[i + 1] == kGlslTag && !found) {
      const char* text = reinterpret_cast<const char*>(&tokens[i + 2]);
      const size_t bytes = (size - 1) * 4;
      // Bounded by the comment's size, so a text without a terminating zero still ends inside its
      // block.
      const size_t length = strnlen(text, bytes);
      result.glsl.assign(text, length);
      found = true;
    }
    // Steps over the comment token and its body; a later tagged comment is skipped too, as the
    // first one wins.
    i += 1 + size;
  }
  return false;
}

}  // namespace D3D9Shader
