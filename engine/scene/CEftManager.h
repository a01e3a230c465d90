// The bridge between the game and the effects library: the library's system layer over the display's
// vertex sets, index sets, shaders and textures (handed out as slots of its tables), the owner of the
// library's manager, the effect search paths, and the per-frame camera and dynamic vertex buffer.
// One per process, made by the visual system.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "glowcraft/Gcx.h"

class CDspCustomVertices;
class CDspStdIndices;
class CDspStdTexture;
class CEftDynamicVertexBuffer;
class CEftEffectTemplate;
struct CDspViewParameters;

class CEftManager : public GcxSystemLayer {
 public:
  static constexpr uint32_t kDynamicBufferSize = 0x100000;
  static constexpr uint32_t kTextureFlags = 0x1A;
  static constexpr int kMaxVertexElements = 10;

  // Makes the bridge when there is none; a second call keeps the first.
  static void Create(bool option, float scale);
  static void Destroy();
  static CEftManager* Get() { return s_instance; }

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
  ~CEftManager() override;
  // Replaces the dynamic buffer with one of that many bytes.
  virtual void CreateDynamicBuffers(uint32_t bytes);

  void CreateEffectsManager();
  // A trailing backslash is added to a non-empty path.
  void AddSearchPath(const std::string& path);
  // The first search path under which the name exists; names that would leave the data folders are refused.
  bool FindEffectFile(const std::string& name, std::string* path) const;
  // Null when the file is found on no search path.
  CEftEffectTemplate* LoadEffectTemplate(const std::string& name);

  // Hands the camera to the library and locks the dynamic buffer; false only when that lock fails.
  bool BeginFrame(const CDspViewParameters& camera);
  // Unlocks the dynamic buffer once the frame's reservations are made, so that it can be drawn from; the
  // render list calls it at the end of its collection. Reservations fail from then until the next BeginFrame.
  void EndReservations();
  // The frame's end: unlocks the buffer if that has not happened yet.
  void EndFrame();

  // A test hook: off, no effect is drawn, lights the scene or sounds, while effects still run and play;
  // frames with and without effects can then be told apart. On by default.
  static void SetEffectsShown(bool shown) { s_effectsShown = shown; }
  static bool AreEffectsShown() { return s_effectsShown; }

  float GetScale() const { return m_scale; }
  bool GetOption() const { return m_option; }
  GcxManager* GetEffectsManager() const { return m_effectsManager; }
  const std::vector<std::string>& GetSearchPaths() const { return m_searchPaths; }
  // Null for a handle the tables do not hold.
  CDspCustomVertices* GetVertexBuffer(int32_t handle) const;
  CDspStdIndices* GetIndexBuffer(int32_t handle) const;
  CDspStdTexture* GetTexture(int32_t handle) const;
  // The display shader handle, -1 for a handle the table does not hold.
  int GetShader(int32_t handle) const;
  const std::vector<CDspStdTexture*>& GetTextures() const { return m_textures; }
  const std::vector<int32_t>& GetShaders() const { return m_shaders; }
  const std::vector<CDspCustomVertices*>& GetVertexBuffers() const { return m_vertexBuffers; }
  const std::vector<CDspStdIndices*>& GetIndexBuffers() const { return m_indexBuffers; }
  CEftDynamicVertexBuffer* GetDynamicBuffer() const { return m_dynamicBuffer; }

 protected:
  CEftManager(bool option, float scale);

 private:
  int32_t StoreShader(int displayHandle);
  void ReleaseShader(int32_t handle);

  float m_scale;
  bool m_option;
  std::vector<std::string> m_searchPaths{std::string()};
  GcxManager* m_effectsManager = nullptr;
  std::vector<CDspStdTexture*> m_textures;
  std::vector<CDspStdIndices*> m_indexBuffers;
  std::vector<CDspCustomVertices*> m_vertexBuffers;
  CEftDynamicVertexBuffer* m_dynamicBuffer = nullptr;
  std::vector<int32_t> m_shaders;

  static inline CEftManager* s_instance = nullptr;
  static inline bool s_effectsShown = true;
};
