/*
 * Plays the effects library from a script, with no effect file parsed, and records what passes
 * between it and its host. GcxManager::Create builds a FakeManager, which makes a FakeTemplate
 * from the current script; that template reads its file through the responder, creates its layer
 * objects and keeps the index the responder returns for every element. CreateEffect later passes
 * each new element back with that index. Script, log, manager record and effect list are globals
 * shared by all managers, so a test calls Reset and fills the script before the host creates a
 * template. Effects must go before their template, and templates before their manager.
 */
#include "glowcraft/fake/GcxFake.h"

#include <algorithm>
#include <cstring>

namespace GcxFake {

namespace {

constexpr int32_t kFakeFileBufferSize = 0x40000;

const char kFakeVertexShader[] =
    "glsl.vs 2.0\nlayout(location = 0) in vec4 v0;\nvoid main() { gl_Position = v0; }\n";
const char kFakePixelShader[] = "glsl.ps 2.0\nvoid main() { oC0 = pc[0]; }\n";

// The script is copied when a template is constructed, so later changes to it reach only templates
// made afterwards.
Script g_script;
std::vector<std::string> g_log;
ManagerState g_manager;
// Plain pointers to the effects not yet released. The list does not own them: Effect::Release
// takes an effect out and deletes it.
std::vector<Effect*> g_effects;

void Note(const std::string& line) { g_log.push_back(line); }

}  // namespace

Script& CurrentScript() { return g_script; }
std::vector<std::string>& Log() { return g_log; }
ManagerState& Manager() { return g_manager; }
std::vector<Effect*>& Effects() { return g_effects; }

// Forgets the effects without deleting them. One that a host still holds can be released
// afterwards, as Effect::Release then finds nothing to erase and just deletes it.
void Reset() {
  g_script = Script();
  g_log.clear();
  g_manager = ManagerState();
  g_effects.clear();
}

// Counts lines that begin with the prefix, not whole lines. "Create" therefore also counts
// "CreateVertexBuffer -> 1", while "Create " with its space matches only the manager's own line.
size_t CountLog(const std::string& prefix) {
  return size_t(std::count_if(g_log.begin(), g_log.end(),
                              [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
}

class FakeManager;

// Holds the layer objects of one render element script. The constructor creates them and the
// destructor hands the same handles back, so the manager and its layer must still exist when a
// template is destroyed.
class RenderTemplate final : public GcxEffectRenderElementTemplate {
 public:
  RenderTemplate(FakeManager* manager, const ElementScript& script);
  ~RenderTemplate() override;
  const GcxRenderSetup* GetRenderSetup() override { return &setup; }

  FakeManager* manager;
  GcxRenderSetup setup;
  std::vector<int32_t> streams;
  int32_t indexBuffer = -1;
};

class SoundTemplate final : public GcxEffectSoundElementTemplate {
 public:
  // Copies the sound entries, so the name pointers given out by GetSoundName point into this
  // template and last no longer than it does.
  explicit SoundTemplate(const ElementScript& script)
      : entries(script.sounds), minDistance(script.minDistance), maxDistance(script.maxDistance) {}
  int GetSoundCount() override { return int(entries.size()); }
  const char* GetSoundName(unsigned i) override {
    return i < entries.size() ? entries[i].name.c_str() : nullptr;
  }
  int GetSoundFlags(unsigned i) override { return i < entries.size() ? entries[i].flags : 0; }
  float GetMinDistance() override { return minDistance; }
  float GetMaxDistance() override { return maxDistance; }

  std::vector<SoundEntry> entries;
  float minDistance, maxDistance;
};

class LightTemplate final : public GcxEffectLightElementTemplate {};

class FakeManager final : public GcxManager {
 public:
  explicit FakeManager(GcxSystemLayer& host) : layer(host) {}
  void Release() override;
  GcxEffectTemplate* CreateEffectTemplate(const char* name, GcxEffectTemplateResponder* responder) override;
  // The sizes come from the recording arrays, so the caller must supply at least that many floats.
  // Only the latest camera is kept, with a count of the calls.
  void SetCamera(const float t[3], const float r[9], const float p[16]) override {
    std::memcpy(g_manager.translation, t, sizeof(g_manager.translation));
    std::memcpy(g_manager.rotation, r, sizeof(g_manager.rotation));
    std::memcpy(g_manager.projection, p, sizeof(g_manager.projection));
    ++g_manager.cameraCalls;
  }
  void SetFadeDistances(float start, float end, float intensity) override {
    g_manager.fade[0] = start;
    g_manager.fade[1] = end;
    g_manager.fade[2] = intensity;
  }
  void SetNearFadeDistances(float, float) override {}
  void SetFog(float start, float end, float red, float green, float blue) override {
    const float fog[5] = {start, end, red, green, blue};
    std::memcpy(g_manager.fog, fog, sizeof(fog));
    ++g_manager.fogCalls;
  }
  void GetStatistics(GcxStatistics* out) override {
    if (out) *out = GcxStatistics();
  }

  // Held by reference, so the layer must outlive the manager, whose Release still calls into it.
  GcxSystemLayer& layer;
  int32_t sharedVertexBuffer = -1;
  int32_t sharedIndexBuffer = -1;
  int liveTemplates = 0;
};

class FakeTemplate final : public GcxEffectTemplate {
 public:
  FakeTemplate(FakeManager* manager, const std::string& name, GcxEffectTemplateResponder* responder);
  ~FakeTemplate() override {
    // Destroys the render templates first, so their layer releases are in the log before
    // liveTemplates drops. Both steps go through the manager pointer.
    renderTemplates.clear();
    --manager->liveTemplates;
  }
  void Release() override { delete this; }
  int32_t GetElementCount() override { return int32_t(scripts.size()); }
  GcxEffect* CreateEffect(GcxEffectResponder* responder) override;

  FakeManager* manager;
  // This list, responderIndices, renderTemplates and soundTemplates run in parallel: entry i of
  // each belongs to script element i.
  std::vector<ElementScript> scripts;
  std::vector<int32_t> responderIndices;
  std::vector<std::unique_ptr<RenderTemplate>> renderTemplates;  // null for the other kinds
  std::vector<std::unique_ptr<SoundTemplate>> soundTemplates;
  LightTemplate lightTemplate;
};

RenderTemplate::RenderTemplate(FakeManager* owner, const ElementScript& script) : manager(owner) {
  GcxSystemLayer& layer = owner->layer;
  setup.blendMode = script.blendMode;
  setup.alphaReference = script.alphaReference;
  setup.alphaTest = script.alphaTest;
  setup.primitiveCount = script.primitiveCount;
  const std::string vs = script.vertexShader.empty() ? kFakeVertexShader : script.vertexShader;
  const std::string ps = script.pixelShader.empty() ? kFakePixelShader : script.pixelShader;
  // The length counts the final zero, hence size() + 1. A script with an empty shader text gets
  // the default text above.
  setup.vertexShader = layer.CreateVertexShader(0x200, vs.c_str(), int32_t(vs.size() + 1));
  Note("CreateVertexShader -> " + std::to_string(setup.vertexShader));
  setup.pixelShader = layer.CreatePixelShader(0x200, ps.c_str(), int32_t(ps.size() + 1));
  Note("CreatePixelShader -> " + std::to_string(setup.pixelShader));
  // At most four textures are bound, one per sampler register from 0 up. samplerCount grows with
  // each, so the destructor releases exactly the textures loaded here.
  for (size_t i = 0; i < script.textures.size() && i < 4; ++i) {
    GcxSamplerBinding& s = setup.samplerStorage[i];
    s.samplerRegister = int32_t(i);
    s.texture = layer.LoadTexture(script.textures[i].c_str(), 0);
    s.clamp = script.clamp;
    s.filter = script.filter;
    Note("LoadTexture " + script.textures[i] + " -> " + std::to_string(s.texture));
    setup.samplerCount = int32_t(i + 1);
  }
  std::vector<GcxVertexElement> elements = script.vertexElements;
  if (elements.empty()) elements.push_back({0, 16, 3, 0, 0});
  int32_t stride = 0;
  for (const GcxVertexElement& e : elements) stride += e.size;
  const int32_t bytes = int32_t(script.vertices.size() * sizeof(float));
  // Counts whole vertices only: 12 floats are 48 bytes, which at a stride of 16 make 3 vertices. A
  // stride of 0 gives 0 and avoids the division.
  const int32_t count = stride > 0 ? bytes / stride : 0;
  for (int32_t i = 0; i < script.streamCount; ++i) {
    const int32_t handle = layer.CreateVertexBuffer(count, elements.data(), int32_t(elements.size()), false);
    Note("CreateVertexBuffer -> " + std::to_string(handle));
    layer.UpdateVertexBuffer(handle, script.vertices.data(), bytes);
    Note("UpdateVertexBuffer " + std::to_string(handle) + " " + std::to_string(bytes));
    streams.push_back(handle);
  }
  indexBuffer = layer.CreateIndexBuffer(int32_t(script.indices.size()), false);
  Note("CreateIndexBuffer -> " + std::to_string(indexBuffer));
  layer.UpdateIndexBuffer(indexBuffer, script.indices.data(), uint16_t(script.indices.size()));
  Note("UpdateIndexBuffer " + std::to_string(indexBuffer) + " " + std::to_string(script.indices.size()));
}

RenderTemplate::~RenderTemplate() {
  GcxSystemLayer& layer = manager->layer;
  for (int32_t handle : streams) {
    layer.ReleaseVertexBuffer(handle);
    Note("ReleaseVertexBuffer " + std::to_string(handle));
  }
  layer.ReleaseIndexBuffer(indexBuffer);
  Note("ReleaseIndexBuffer " + std::to_string(indexBuffer));
  layer.ReleaseVertexShader(setup.vertexShader);
  Note("ReleaseVertexShader " + std::to_string(setup.vertexShader));
  layer.ReleasePixelShader(setup.pixelShader);
  Note("ReleasePixelShader " + std::to_string(setup.pixelShader));
  for (int32_t i = 0; i < setup.samplerCount; ++i) {
    layer.ReleaseTexture(setup.samplerStorage[i].texture);
    Note("ReleaseTexture " + std::to_string(setup.samplerStorage[i].texture));
  }
}

GcxManager* CreateFakeManager(GcxSystemLayer& layer, uint32_t flags, float scale) {
  // The record outlives the manager, so creations and releases add up over several managers until
  // Reset, while flags and scale show the latest one.
  ++g_manager.creations;
  g_manager.flags = flags;
  g_manager.scale = scale;
  auto* manager = new FakeManager(layer);
  // The shared quad buffers every library manager keeps.
  const GcxVertexElement element{0, 16, 3, 5, 0};
  Note("Create " + std::to_string(flags));
  manager->sharedVertexBuffer = layer.CreateVertexBuffer(4, &element, 1, false);
  Note("CreateVertexBuffer -> " + std::to_string(manager->sharedVertexBuffer));
  manager->sharedIndexBuffer = layer.CreateIndexBuffer(6, false);
  Note("CreateIndexBuffer -> " + std::to_string(manager->sharedIndexBuffer));
  return manager;
}

// Gives back the shared buffers and logs "Release" last. The object deletes itself here, so
// nothing may use the manager afterwards.
void FakeManager::Release() {
  layer.ReleaseVertexBuffer(sharedVertexBuffer);
  Note("ReleaseVertexBuffer " + std::to_string(sharedVertexBuffer));
  layer.ReleaseIndexBuffer(sharedIndexBuffer);
  Note("ReleaseIndexBuffer " + std::to_string(sharedIndexBuffer));
  ++g_manager.releases;
  Note("Release");
  delete this;
}

GcxEffectTemplate* FakeManager::CreateEffectTemplate(const char* name,
                                                     GcxEffectTemplateResponder* responder) {
  return new FakeTemplate(this, name ? name : "", responder);
}

FakeTemplate::FakeTemplate(FakeManager* owner, const std::string& name, GcxEffectTemplateResponder* responder)
    : manager(owner), scripts(g_script.elements) {
  ++manager->liveTemplates;
  // The file buffer is guarded on both sides, so a host writing past the capacity shows.
  std::vector<uint8_t> buffer(kFakeFileBufferSize + 64, 0xA5);
  // Without a responder the load counts as 0 bytes and every element index below is 0.
  const int32_t got = responder ? responder->LoadFile(name.c_str(), buffer.data(), kFakeFileBufferSize) : 0;
  g_manager.lastLoadResult = got;
  // The 64 bytes after the capacity start as 0xA5, and any other value there means the host wrote
  // too far. A returned size above the capacity, 262144 bytes, is flagged too, even if no guard
  // byte changed.
  for (size_t i = kFakeFileBufferSize; i < buffer.size(); ++i)
    if (buffer[i] != 0xA5) g_manager.sawBufferOverrun = true;
  if (got > kFakeFileBufferSize) g_manager.sawBufferOverrun = true;
  Note("LoadFile " + name + " -> " + std::to_string(got));
  for (const ElementScript& script : scripts) {
    int32_t index = 0;
    // Both lists grow for every element, whatever its kind, so that index i stays the same in all
    // of them. Entries of other kinds remain null.
    renderTemplates.emplace_back();
    soundTemplates.emplace_back();
    switch (script.kind) {
      case Kind::kSound:
        soundTemplates.back() = std::make_unique<SoundTemplate>(script);
        index = responder ? responder->OnSoundTemplate(soundTemplates.back().get()) : 0;
        Note("OnSoundTemplate -> " + std::to_string(index));
        break;
      case Kind::kLight:
        index = responder ? responder->OnLightTemplate(&lightTemplate) : 0;
        Note("OnLightTemplate -> " + std::to_string(index));
        break;
      default:
        // Every kind except sound and light comes here. The template is stored before the
        // responder is told, so the pointer it receives is already owned by this object.
        renderTemplates.back() = std::make_unique<RenderTemplate>(manager, script);
        index = responder ? responder->OnRenderTemplate(renderTemplates.back().get()) : 0;
        Note("OnRenderTemplate -> " + std::to_string(index));
        break;
    }
    responderIndices.push_back(index);
  }
}

RenderElement::RenderElement(RenderTemplate* t, const ElementScript& script) : renderTemplate(t) {
  data.primitiveCount = script.primitiveCount;
  data.streamCount = int32_t(t->streams.size());
  for (int32_t i = 0; i < data.streamCount && i < 4; ++i) data.streamStorage[i] = t->streams[size_t(i)];
  data.indexBuffer = t->indexBuffer;
  const int32_t vertexCount = std::min<int32_t>(script.vertexBindings, 24);
  const int32_t pixelCount = std::min<int32_t>(script.pixelBindings, 4);
  // Sized once, before any binding takes an address: the bindings point into this vector, and
  // resizing it later would leave them dangling.
  constants.resize(size_t(vertexCount + pixelCount));
  // Gives each constant a first value of its own, so a mixed-up binding shows. With 3 vertex and 2
  // pixel bindings, the first pixel binding gets constants[3], which is {4, 0.5, 0.25, 1}.
  for (size_t i = 0; i < constants.size(); ++i) constants[i] = {float(i) + 1.0f, 0.5f, 0.25f, 1.0f};
  data.bindingCount = vertexCount;
  data.templateBindingCount = std::min(script.templateBindings, vertexCount);
  for (int32_t i = 0; i < vertexCount; ++i) data.bindingStorage[i] = {20 + i, 1, constants[size_t(i)].data()};
  data.pixelBindings = pixelStorage;
  data.pixelBindingCount = pixelCount;
  for (int32_t i = 0; i < pixelCount; ++i)
    pixelStorage[i] = {i, 1, constants[size_t(vertexCount + i)].data()};
  particles = script.particles;
  if (!particles.empty()) {
    data.particles = particles.data();
    // Four floats make one particle, so 8 floats give 2. The pointer refers to the element's own
    // copy of the script's data.
    data.particleCount = int32_t(particles.size() / 4);
  }
}

// Defined here because turning a RenderTemplate pointer into its base needs the full class, which
// is declared in this source.
GcxEffectRenderElementTemplate* RenderElement::GetTemplate() { return renderTemplate; }

GcxEffectSoundElementTemplate* SoundElement::GetTemplate() { return soundTemplate; }

LightElement::LightElement(const ElementScript& script) : radius(script.radius) {
  std::memcpy(color, script.color, sizeof(color));
}

// Builds the elements in script order and reports each with the index its template got from the
// responder. An element scripted as null is still reported, as a null pointer, but does not enter
// the effect's list.
GcxEffect* FakeTemplate::CreateEffect(GcxEffectResponder* responder) {
  auto* effect = new Effect();
  g_effects.push_back(effect);
  for (size_t i = 0; i < scripts.size(); ++i) {
    const ElementScript& script = scripts[i];
    const int32_t index = responderIndices[i];
    switch (script.kind) {
      case Kind::kSound: {
        SoundElement* element = script.nullElement ? nullptr : new SoundElement(soundTemplates[i].get());
        if (element) effect->elements.emplace_back(element);
        if (responder) responder->OnSoundElement(element, index);
        break;
      }
      case Kind::kLight: {
        LightElement* element = script.nullElement ? nullptr : new LightElement(script);
        if (element) effect->elements.emplace_back(element);
        if (responder) responder->OnLightElement(element, index);
        break;
      }
      default: {
        RenderElement* element =
            script.nullElement ? nullptr : new RenderElement(renderTemplates[i].get(), script);
        if (element) effect->elements.emplace_back(static_cast<GcxEffectEmitterElement*>(element));
        // Leaves the outer switch: without a responder the element has still been stored in the
        // effect, only nobody is told.
        if (!responder) break;
        switch (script.kind) {
          case Kind::kEmitter:
            responder->OnEmitterElement(element, index);
            break;
          case Kind::kOrbiter:
            responder->OnOrbiterElement(element, index);
            break;
          case Kind::kCluster:
            responder->OnEmitterClusterElement(element, index);
            break;
          case Kind::kTrail:
            responder->OnTrailElement(element, index);
            break;
          default:
            responder->OnLightningElement(element, index);
            break;
        }
        break;
      }
    }
  }
  return effect;
}

void Effect::Release() {
  g_effects.erase(std::remove(g_effects.begin(), g_effects.end(), this), g_effects.end());
  delete this;
}

// Records every step, also after playing has ended. With stopAfterUpdates at 2, the first update
// leaves 1 and the second reaches 0 and clears playing; a starting value of 0 never stops the
// effect.
void Effect::Update(float seconds) {
  updates.push_back(seconds);
  if (stopAfterUpdates > 0 && --stopAfterUpdates == 0) playing = false;
}

// Only this call raises transformCalls. SetPosition and SetRotation write the same fields without
// being counted.
void Effect::SetTransform(const float p[3], const float r[9]) {
  std::memcpy(position, p, sizeof(position));
  std::memcpy(rotation, r, sizeof(rotation));
  ++transformCalls;
}

void Effect::SetPosition(const float p[3]) { std::memcpy(position, p, sizeof(position)); }

void Effect::SetRotation(const float r[9]) { std::memcpy(rotation, r, sizeof(rotation)); }

// Every call is counted, but only indices 0 to 2 are stored, so a count above the number of stored
// lights can come from a larger index.
void Effect::SetPointLight(uint32_t index, const float color[3], const float p[3], float radius) {
  ++pointLightCalls;
  if (index >= 3) return;
  std::memcpy(pointLights[index].color, color, sizeof(pointLights[index].color));
  std::memcpy(pointLights[index].position, p, sizeof(pointLights[index].position));
  pointLights[index].radius = radius;
}

void Effect::SetVelocity(const float v[3]) { std::memcpy(velocity, v, sizeof(velocity)); }

void Effect::SetEmissionVolume(const float halfExtents[3], const float offset[3]) {
  std::memcpy(emissionHalfExtents, halfExtents, sizeof(emissionHalfExtents));
  std::memcpy(emissionOffset, offset, sizeof(emissionOffset));
}

}  // namespace GcxFake

// Defines the interface's own factory, so host code that calls GcxManager::Create gets the fake
// without any change. A program must not link a second definition beside it.
GcxManager* GcxManager::Create(GcxSystemLayer& layer, uint32_t flags, float scale) {
  return GcxFake::CreateFakeManager(layer, flags, scale);
}

// The interface's own members, as the library defines them.
GcxManager::GcxManager() = default;
// Copying and assigning carry nothing over from the other manager.
GcxManager::GcxManager(const GcxManager&) {}
GcxManager& GcxManager::operator=(const GcxManager&) { return *this; }
GcxManager::~GcxManager() = default;
