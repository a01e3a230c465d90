// A scripted stand-in of the effects library for the tests of its host: GcxManager::Create makes a manager
// whose templates ask the host for their file once and announce the scripted element templates, whose
// effects create the scripted elements with their render data, and which logs every call it makes on the
// host's layer. Tests reach the objects it made to move, light and switch elements.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "glowcraft/Gcx.h"

namespace GcxFake {

enum class Kind { kEmitter, kOrbiter, kCluster, kTrail, kLightning, kSound, kLight };

struct SoundEntry {
  std::string name;
  int flags = 0;
};

struct ElementScript {
  Kind kind = Kind::kEmitter;
  bool nullElement = false;  // the responder is told of a null element
  // Render kinds: the setup.
  int32_t blendMode = 1;
  float alphaReference = 1.0f / 255.0f;
  bool alphaTest = false;
  int32_t primitiveCount = 2;
  std::string vertexShader;  // empty: a shader that places the stream's float4 positions as they are
  std::string pixelShader;   // empty: a shader that writes pixel constant 0
  std::vector<std::string> textures;
  int32_t clamp = 0;
  int32_t filter = 1;
  // Render kinds: the data. Every stream holds the same vertices (float4 positions unless elements are
  // given).
  int32_t streamCount = 1;
  std::vector<GcxVertexElement> vertexElements;
  std::vector<float> vertices = {-0.5f, -0.5f, 0, 1, -0.5f, 0.5f, 0, 1, 0.5f, 0.5f, 0, 1, 0.5f, -0.5f, 0, 1};
  std::vector<uint16_t> indices = {0, 1, 2, 0, 2, 3};
  int32_t vertexBindings = 2;    // each one register of its own four floats
  int32_t templateBindings = 1;  // the first ones that never change
  int32_t pixelBindings = 1;
  std::vector<float> particles;  // four floats a record
  // Sound.
  std::vector<SoundEntry> sounds;
  float minDistance = 1.0f;
  float maxDistance = 5.0f;
  // Light.
  float color[3] = {1.0f, 0.5f, 0.25f};
  float radius = 3.0f;
};

struct Script {
  std::vector<ElementScript> elements;
};

Script& CurrentScript();
// The default script (no elements), an empty log and no objects remembered.
void Reset();
// One line per call made on the host's layer or responders, e.g. "CreateVertexShader -> 3".
std::vector<std::string>& Log();
size_t CountLog(const std::string& prefix);

// An element's state as the tests set it.
struct ElementState {
  bool active = true;
  float position[3] = {0, 0, 0};
  float box[6] = {-1, -1, -1, 1, 1, 1};
  float rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  float sortDepth = 0.0f;
};

class RenderTemplate;
class SoundTemplate;

class RenderElement final : public GcxEffectEmitterElement,
                            public GcxEffectEmitterClusterElement,
                            public GcxEffectOrbiterElement,
                            public GcxEffectTrailElement,
                            public GcxEffectLightningElement {
 public:
  RenderElement(RenderTemplate* renderTemplate, const ElementScript& script);
  bool IsActive() override { return state.active; }
  const float* GetPosition() override { return state.position; }
  const float* GetBoundingBox() override { return state.box; }
  float GetSortDepth() override { return state.sortDepth; }
  const float* GetRotation() override { return state.rotation; }
  const GcxRenderData* GetRenderData() override { return &data; }
  GcxEffectRenderElementTemplate* GetTemplate() override;
  void SetTarget(const float*) override {}
  // The trail's points are the script's business: a fake trail keeps none.
  void AddPoint(const float*, float) override {}
  void Reserved() override {}
  void SetCurrentPoint(const float*) override {}

  ElementState state;
  GcxRenderData data;
  GcxConstantBinding pixelStorage[4];
  std::vector<std::array<float, 4>> constants;  // the vertex bindings' floats, then the pixel bindings'
  std::vector<float> particles;
  RenderTemplate* renderTemplate;
};

class SoundElement final : public GcxEffectSoundElement {
 public:
  explicit SoundElement(SoundTemplate* soundTemplate) : soundTemplate(soundTemplate) {}
  bool IsActive() override { return state.active; }
  const float* GetPosition() override { return state.position; }
  const float* GetBoundingBox() override { return state.box; }
  float GetSortDepth() override { return state.sortDepth; }
  GcxEffectSoundElementTemplate* GetTemplate() override;
  void SetResponder(GcxEffectSoundElementResponder* r) override { responder = r; }

  ElementState state;
  SoundTemplate* soundTemplate;
  GcxEffectSoundElementResponder* responder = nullptr;
};

class LightElement final : public GcxEffectLightElement {
 public:
  explicit LightElement(const ElementScript& script);
  bool IsActive() override { return state.active; }
  const float* GetPosition() override { return state.position; }
  const float* GetBoundingBox() override { return state.box; }
  float GetSortDepth() override { return state.sortDepth; }
  const float* GetColor() override { return color; }
  float GetRadius() override { return radius; }

  ElementState state;
  float color[3];
  float radius;
};

class Effect final : public GcxEffect {
 public:
  struct PointLight {
    float color[3];
    float position[3];
    float radius;
  };

  void Release() override;
  void Start(bool loop, float) override {
    looping = loop;
    playing = true;
  }
  void Stop(float) override { playing = false; }
  bool IsPlaying(bool) override { return playing; }
  void Update(float seconds) override;
  float GetSortDepth() override { return 0.0f; }
  int32_t GetElementCount() override { return int32_t(elements.size()); }
  void SetTransform(const float p[3], const float r[9]) override;
  void SetPosition(const float p[3]) override;
  const float* GetPosition() override { return position; }
  void SetRotation(const float r[9]) override;
  const float* GetRotation() override { return rotation; }
  const float* GetBoundingBox() override { return box; }
  bool IsLit() override { return false; }
  void SetAmbientLight(const float[3]) override {}
  void SetDirectionalLight(const float[3], const float[3]) override {}
  int32_t GetPointLightCount() override { return 3; }
  void SetPointLight(uint32_t index, const float color[3], const float position[3], float radius) override;
  void SetColorModulation(const float[4], const float[4]) override {}
  bool SaveState(void*, uint32_t, uint32_t* size) override {
    if (size) *size = 0;
    return false;
  }
  void LoadState(const void*, uint32_t) override {}
  bool IsLooping() override { return looping; }
  void SetVelocity(const float v[3]) override;
  void SetEmissionVolume(const float halfExtents[3], const float offset[3]) override;

  std::vector<std::unique_ptr<GcxEffectElement>> elements;
  std::vector<float> updates;  // seconds of every update
  int stopAfterUpdates = -1;   // the update that makes the count reach 0 stops the effect
  bool playing = false;
  bool looping = false;
  float position[3] = {0, 0, 0};
  float rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  float box[6] = {-2, -2, -2, 2, 2, 2};
  PointLight pointLights[3] = {};
  int pointLightCalls = 0;
  float velocity[3] = {0, 0, 0};
  float emissionHalfExtents[3] = {0, 0, 0};
  float emissionOffset[3] = {0, 0, 0};
  int transformCalls = 0;
};

// What the last manager was created with and what it was told.
struct ManagerState {
  int creations = 0;
  int releases = 0;
  uint32_t flags = 0;
  float scale = 0.0f;
  float translation[3] = {};
  float rotation[9] = {};
  float projection[16] = {};
  int cameraCalls = 0;
  float fade[3] = {};
  float fog[5] = {};  // start, end, red, green, blue
  int fogCalls = 0;
  int32_t lastLoadResult = -1;
  bool sawBufferOverrun = false;  // a load answered more than its capacity
};
ManagerState& Manager();
// The effects in creation order (released ones are removed).
std::vector<Effect*>& Effects();
// What GcxManager::Create makes here.
GcxManager* CreateFakeManager(GcxSystemLayer& layer, uint32_t flags, float scale);

}  // namespace GcxFake
