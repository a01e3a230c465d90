// The headless twin of the game's side of the effects library: a system layer that keeps handle tables as
// the game does (first empty entry reused; buffers and textures never -1; a shader -1 when its text has no
// version line; one table for both shader kinds), keeps what was uploaded, logs every call and can be told
// to refuse one; and template and effect responders that log what they are told.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "glowcraft/Gcx.h"

namespace glowcraft {

class CGcxRecordingLayer : public GcxSystemLayer {
 public:
  enum class Op {
    kCreateVertexBuffer,
    kReleaseVertexBuffer,
    kUpdateVertexBuffer,
    kCreateIndexBuffer,
    kReleaseIndexBuffer,
    kUpdateIndexBuffer,
    kCreateVertexShader,
    kReleaseVertexShader,
    kCreatePixelShader,
    kReleasePixelShader,
    kLoadTexture,
    kReleaseTexture,
  };

  struct Call {
    explicit Call(Op kind) : op(kind) {}
    Op op;
    int32_t handle = -1;  // the handle given or returned
    int32_t count = 0;    // vertices, indices or bytes
    bool dynamic = false;
    std::vector<GcxVertexElement> elements;
    uint16_t model = 0;
    int32_t length = 0;
    std::string text;  // shader text or texture name
    int32_t mode = 0;
  };

  struct Buffer {
    bool live = false;
    int32_t count = 0;
    int32_t stride = 0;  // vertex buffers: the sum of the element sizes
    std::vector<GcxVertexElement> elements;
    std::vector<uint8_t> bytes;  // what was uploaded last, as given
  };

  struct Shader {
    bool vertex = false;
    uint16_t model = 0;
    std::string text;
    int32_t length = 0;
  };

  int32_t CreateVertexBuffer(int32_t vertexCount, const GcxVertexElement* elements, int32_t elementCount,
                             bool dynamic) override;
  void ReleaseVertexBuffer(int32_t handle) override;
  void UpdateVertexBuffer(int32_t handle, const void* data, int32_t bytes) override;
  int32_t CreateIndexBuffer(int32_t indexCount, bool dynamic) override;
  void ReleaseIndexBuffer(int32_t handle) override;
  void UpdateIndexBuffer(int32_t handle, const uint16_t* indices, uint16_t count) override;
  int32_t CreateVertexShader(uint16_t shaderModel, const char* text, int32_t length) override;
  void ReleaseVertexShader(int32_t handle) override;
  int32_t CreatePixelShader(uint16_t shaderModel, const char* text, int32_t length) override;
  void ReleasePixelShader(int32_t handle) override;
  int32_t LoadTexture(const char* fileName, int32_t mode) override;
  void ReleaseTexture(int32_t handle) override;

  // The occurrence-th call of op from now on (0 the next one) gives -1 and keeps nothing.
  void Refuse(Op op, int occurrence = 0);

  const std::vector<Call>& GetCalls() const { return m_calls; }
  std::vector<Call> GetCalls(Op op) const;
  void ClearCalls() { m_calls.clear(); }
  const std::vector<Buffer>& GetVertexBuffers() const { return m_vertexBuffers; }
  const std::vector<Buffer>& GetIndexBuffers() const { return m_indexBuffers; }
  // Entries of released shaders hold -1 as their handle and are reused first.
  const std::vector<int32_t>& GetShaderTable() const { return m_shaderTable; }
  const std::vector<Shader>& GetShaders() const { return m_shaders; }
  // Names of the live textures; released entries are empty.
  const std::vector<std::string>& GetTextures() const { return m_textures; }
  int LiveVertexBuffers() const;
  int LiveIndexBuffers() const;
  int LiveShaders() const;

  // True when the first line that holds anything starts with the kind's version prefix ("vs_" or "ps_").
  static bool HasVersionLine(const char* text, bool vertex);

 private:
  bool Refused(Op op);
  int32_t CreateShader(Op op, bool vertex, uint16_t model, const char* text, int32_t length);
  void ReleaseShader(Op op, int32_t handle);

  std::vector<Call> m_calls;
  std::map<Op, std::vector<int>> m_refusals;
  std::map<Op, int> m_seen;
  std::vector<Buffer> m_vertexBuffers;
  std::vector<Buffer> m_indexBuffers;
  std::vector<int32_t> m_shaderTable;
  std::vector<Shader> m_shaders;
  int32_t m_nextShader = 0;
  std::vector<std::string> m_textures;
};

// Hands out files from memory and logs the element templates it is told of.
class CGcxRecordingTemplateResponder : public GcxEffectTemplateResponder {
 public:
  std::map<std::string, std::string> files;
  std::vector<std::string> requests;  // names asked for, in order
  std::vector<GcxEffectRenderElementTemplate*> renderTemplates;
  std::vector<GcxEffectSoundElementTemplate*> soundTemplates;
  std::vector<GcxEffectLightElementTemplate*> lightTemplates;

  int32_t OnLightTemplate(GcxEffectLightElementTemplate* elementTemplate) override;
  int32_t OnSoundTemplate(GcxEffectSoundElementTemplate* elementTemplate) override;
  int32_t OnRenderTemplate(GcxEffectRenderElementTemplate* elementTemplate) override;
  int32_t LoadFile(const char* name, void* buffer, int32_t capacity) override;
};

// Logs every element of a new effect with its template index.
class CGcxRecordingEffectResponder : public GcxEffectResponder {
 public:
  enum class Kind { kLight, kSound, kLightning, kTrail, kOrbiter, kEmitterCluster, kEmitter };
  struct Element {
    Kind kind;
    const void* element;
    int32_t index;
  };
  std::vector<Element> elements;

  void OnLightElement(GcxEffectLightElement* element, int32_t index) override;
  void OnSoundElement(GcxEffectSoundElement* element, int32_t index) override;
  void OnLightningElement(GcxEffectLightningElement* element, int32_t index) override;
  void OnTrailElement(GcxEffectTrailElement* element, int32_t index) override;
  void OnOrbiterElement(GcxEffectOrbiterElement* element, int32_t index) override;
  void OnEmitterClusterElement(GcxEffectEmitterClusterElement* element, int32_t index) override;
  void OnEmitterElement(GcxEffectEmitterElement* element, int32_t index) override;
};

}  // namespace glowcraft
