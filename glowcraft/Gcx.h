// The public interface of the effects library: the manager the game creates over its own system layer,
// effect templates and running effects, their elements as the game draws, plays and lights them, and the
// responder interfaces through which the library hands file requests and new elements back to the game.
// Nothing here names a math type of either side: vectors cross as float arrays, a box as six floats
// (minimum, then maximum), a rotation as three rows of three floats.
#pragma once

#include <cstdint>

// The library compiles with hidden visibility; what carries this mark is its interface to the game.
#define GCX_EXPORT __attribute__((visibility("default")))

// A vertex element of a buffer the library asks for: offset, size in bytes, type code (0 to 3 one to four
// floats, 4 a packed colour), usage code (0 position, 1 normal, 2 tangent, 3 binormal, 4 colour, 5 texture
// coordinate, 6 blend weight, 7 blend indices) and usage index.
struct GcxVertexElement {
  int32_t offset;
  int32_t size;
  int32_t typeCode;
  int32_t usageCode;
  int32_t usageIndex;
};
static_assert(sizeof(GcxVertexElement) == 20);

struct GcxStatistics {
  int32_t textures = 0;
  int32_t vertexBuffers = 0;
  int32_t vertexBuffersCreated = 0;
  int32_t vertexBufferBytes = 0;
  int32_t indexBuffers = 0;
  int32_t indexBuffersCreated = 0;
  int32_t indexBufferBytes = 0;
  int32_t pixelShaders = 0;
  int32_t vertexShaders = 0;
};

// A sampler of a render template: the sampler register, the texture handle (-1 none), clamped (non-zero) or
// wrapped addressing, filter 1 linear and anything else anisotropic.
struct GcxSamplerBinding {
  int32_t samplerRegister = 0;
  int32_t texture = -1;
  int32_t clamp = 0;
  int32_t filter = 1;
};
static_assert(sizeof(GcxSamplerBinding) == 16);

// How every element of a render template draws. The pointer names the record's own storage, so the
// record stays where its template made it.
struct GcxRenderSetup {
  int32_t blendMode = 1;  // 0 none, 1 alpha, 2 additive, 3 soft additive, 4 subtractive, 5 multiplicative
  float alphaReference = 1.0f / 255.0f;
  bool alphaTest = false;  // also: draw with depth writes
  int32_t primitiveCount = 0;
  int32_t pixelShader = -1;
  int32_t vertexShader = -1;
  int32_t samplerCount = 0;
  GcxSamplerBinding* samplers = samplerStorage;
  GcxSamplerBinding samplerStorage[4];

  GcxRenderSetup() = default;
  GcxRenderSetup(const GcxRenderSetup&) = delete;
  GcxRenderSetup& operator=(const GcxRenderSetup&) = delete;
};

// count four-float registers from the first one, read through the pointer whenever the element draws.
struct GcxConstantBinding {
  int32_t registerIndex = 0;
  uint8_t count = 0;
  const float* data = nullptr;
};

// What a render element draws this frame. The pointers name the record's own storage or the element's.
struct GcxRenderData {
  int32_t primitiveCount = 0;
  int32_t bindingCount = 0;
  GcxConstantBinding* bindings = bindingStorage;
  int32_t templateBindingCount = 0;  // the first bindings never change; the others are read every frame
  int32_t pixelBindingCount = 0;
  GcxConstantBinding* pixelBindings = nullptr;
  int32_t streamCount = 0;
  int32_t* streams = streamStorage;
  int32_t indexBuffer = 0;
  const void* particles = nullptr;  // 16-byte records (x, y, z, phase) the game expands into quads
  int32_t particleCount = 0;
  GcxConstantBinding bindingStorage[24];
  int32_t streamStorage[4] = {};

  GcxRenderData() = default;
  GcxRenderData(const GcxRenderData&) = delete;
  GcxRenderData& operator=(const GcxRenderData&) = delete;
};

// What the game lends the library: buffers, shaders and textures, named by 32-bit handles.
class GcxSystemLayer {
 public:
  virtual int32_t CreateVertexBuffer(int32_t vertexCount, const GcxVertexElement* elements,
                                     int32_t elementCount, bool dynamic) = 0;
  virtual void ReleaseVertexBuffer(int32_t handle) = 0;
  virtual void UpdateVertexBuffer(int32_t handle, const void* data, int32_t bytes) = 0;
  virtual int32_t CreateIndexBuffer(int32_t indexCount, bool dynamic) = 0;
  virtual void ReleaseIndexBuffer(int32_t handle) = 0;
  virtual void UpdateIndexBuffer(int32_t handle, const uint16_t* indices, uint16_t count) = 0;
  // -1 when the text does not assemble.
  virtual int32_t CreateVertexShader(uint16_t shaderModel, const char* text, int32_t length) = 0;
  virtual void ReleaseVertexShader(int32_t handle) = 0;
  virtual int32_t CreatePixelShader(uint16_t shaderModel, const char* text, int32_t length) = 0;
  virtual void ReleasePixelShader(int32_t handle) = 0;
  virtual int32_t LoadTexture(const char* fileName, int32_t mode) = 0;
  virtual void ReleaseTexture(int32_t handle) = 0;
  virtual ~GcxSystemLayer() = default;
};

class GcxEffectElement {
 public:
  virtual ~GcxEffectElement() = default;
  virtual bool IsActive() = 0;
  virtual const float* GetPosition() = 0;
  virtual const float* GetBoundingBox() = 0;
  virtual float GetSortDepth() = 0;
};

class GcxEffectRenderElementTemplate {
 public:
  virtual ~GcxEffectRenderElementTemplate() = default;
  virtual const GcxRenderSetup* GetRenderSetup() = 0;
};

class GcxEffectRenderElement : public virtual GcxEffectElement {
 public:
  virtual const float* GetRotation() = 0;
  virtual const GcxRenderData* GetRenderData() = 0;
  virtual GcxEffectRenderElementTemplate* GetTemplate() = 0;
};

// The render kinds; their own operations come with the kinds.
// SetTarget gives the gravity the particles fall by.
class GcxEffectEmitterElement : public virtual GcxEffectRenderElement {
 public:
  virtual void SetTarget(const float target[3]) = 0;
};
class GcxEffectEmitterClusterElement : public virtual GcxEffectRenderElement {
 public:
  virtual void SetTarget(const float target[3]) = 0;
};
class GcxEffectOrbiterElement : public virtual GcxEffectRenderElement {};
// AddPoint appends a node at the point with the given starting age (0 new, 1 gone); the current point is
// kept and saved with the element, not drawn.
class GcxEffectTrailElement : public virtual GcxEffectRenderElement {
 public:
  virtual void AddPoint(const float point[3], float age) = 0;
  // Does nothing.
  virtual void Reserved() = 0;
  virtual void SetCurrentPoint(const float point[3]) = 0;
};
class GcxEffectLightningElement : public virtual GcxEffectRenderElement {};

class GcxEffectSoundElementTemplate {
 public:
  virtual ~GcxEffectSoundElementTemplate() = default;
  virtual int GetSoundCount() = 0;
  // Null past the entries.
  virtual const char* GetSoundName(unsigned index) = 0;
  // 0 past the entries.
  virtual int GetSoundFlags(unsigned index) = 0;
  virtual float GetMinDistance() = 0;
  virtual float GetMaxDistance() = 0;
};

// The game's player of one sound element's sounds.
class GcxEffectSoundElementResponder {
 public:
  virtual ~GcxEffectSoundElementResponder() = default;
  virtual void SetPosition(const float position[3]) = 0;
  virtual void Play(uint32_t entry, float volume, float pitch, bool loop) = 0;
  virtual void Stop() = 0;
};

class GcxEffectSoundElement : public virtual GcxEffectElement {
 public:
  virtual GcxEffectSoundElementTemplate* GetTemplate() = 0;
  // Null silences the element.
  virtual void SetResponder(GcxEffectSoundElementResponder* responder) = 0;
};

class GcxEffectLightElementTemplate {
 public:
  virtual ~GcxEffectLightElementTemplate() = default;
};

class GcxEffectLightElement : public virtual GcxEffectElement {
 public:
  virtual const float* GetColor() = 0;
  virtual float GetRadius() = 0;
};

// The game's side of an effect template while its file is read: the file's bytes and one call per
// element template, whose answer the library keeps and hands back with every element of that template.
class GcxEffectTemplateResponder {
 public:
  virtual ~GcxEffectTemplateResponder() = default;
  virtual int32_t OnLightTemplate(GcxEffectLightElementTemplate* elementTemplate) = 0;
  virtual int32_t OnSoundTemplate(GcxEffectSoundElementTemplate* elementTemplate) = 0;
  virtual int32_t OnRenderTemplate(GcxEffectRenderElementTemplate* elementTemplate) = 0;
  // Bytes delivered into the buffer, at most capacity; 0 when the file is not found.
  virtual int32_t LoadFile(const char* name, void* buffer, int32_t capacity) = 0;
};

// The game's side of a new effect: one call per element, with the template responder's index.
class GcxEffectResponder {
 public:
  virtual ~GcxEffectResponder() = default;
  virtual void OnLightElement(GcxEffectLightElement* element, int32_t index) = 0;
  virtual void OnSoundElement(GcxEffectSoundElement* element, int32_t index) = 0;
  virtual void OnLightningElement(GcxEffectLightningElement* element, int32_t index) = 0;
  virtual void OnTrailElement(GcxEffectTrailElement* element, int32_t index) = 0;
  virtual void OnOrbiterElement(GcxEffectOrbiterElement* element, int32_t index) = 0;
  virtual void OnEmitterClusterElement(GcxEffectEmitterClusterElement* element, int32_t index) = 0;
  virtual void OnEmitterElement(GcxEffectEmitterElement* element, int32_t index) = 0;
};

class GcxEffect {
 public:
  virtual ~GcxEffect() = default;
  virtual void Release() = 0;
  virtual void Start(bool loop, float startTime) = 0;
  // 0 or less stops at once.
  virtual void Stop(float fadeSeconds) = 0;
  virtual bool IsPlaying(bool includeFadeOut) = 0;
  virtual void Update(float seconds) = 0;
  virtual float GetSortDepth() = 0;
  virtual int32_t GetElementCount() = 0;
  virtual void SetTransform(const float position[3], const float rotation[9]) = 0;
  virtual void SetPosition(const float position[3]) = 0;
  virtual const float* GetPosition() = 0;
  virtual void SetRotation(const float rotation[9]) = 0;
  virtual const float* GetRotation() = 0;
  virtual const float* GetBoundingBox() = 0;
  virtual bool IsLit() = 0;
  virtual void SetAmbientLight(const float color[3]) = 0;
  virtual void SetDirectionalLight(const float color[3], const float direction[3]) = 0;
  virtual int32_t GetPointLightCount() = 0;
  // Ignored for an index past the point lights.
  virtual void SetPointLight(uint32_t index, const float color[3], const float position[3], float radius) = 0;
  virtual void SetColorModulation(const float scale[4], const float offset[4]) = 0;
  virtual bool SaveState(void* buffer, uint32_t capacity, uint32_t* size) = 0;
  virtual void LoadState(const void* data, uint32_t size) = 0;
  virtual bool IsLooping() = 0;
  virtual void SetVelocity(const float velocity[3]) = 0;
  virtual void SetEmissionVolume(const float halfExtents[3], const float offset[3]) = 0;
};

class GcxEffectTemplate {
 public:
  virtual ~GcxEffectTemplate() = default;
  virtual void Release() = 0;
  virtual int32_t GetElementCount() = 0;
  // The caller releases the effect.
  virtual GcxEffect* CreateEffect(GcxEffectResponder* responder) = 0;
};

class GCX_EXPORT GcxManager {
 public:
  // Install the interface only: the copy copies nothing.
  GcxManager();
  GcxManager(const GcxManager&);
  GcxManager& operator=(const GcxManager&);

  // The library's one export. flags: the feature bits the host grants; scale: the world scale.
  static GcxManager* Create(GcxSystemLayer& layer, uint32_t flags, float scale);

  // Frees every buffer, shader and texture through the layer, then the manager.
  virtual void Release() = 0;
  // The caller releases the template; the responder is asked for the file during this call.
  virtual GcxEffectTemplate* CreateEffectTemplate(const char* name,
                                                  GcxEffectTemplateResponder* responder) = 0;
  virtual void SetCamera(const float translation[3], const float rotation[9], const float projection[16]) = 0;
  virtual void SetFadeDistances(float start, float end, float intensity) = 0;
  virtual void SetNearFadeDistances(float start, float end) = 0;
  virtual void SetFog(float start, float end, float red, float green, float blue) = 0;
  virtual void GetStatistics(GcxStatistics* out) = 0;

 protected:
  virtual ~GcxManager();
};
