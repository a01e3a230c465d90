// Effects and their element nodes over the scripted library: updates and stops, the context hand-over,
// moving effect nodes, render nodes' meshes, declarations, constants and particle stacks, sound nodes'
// playing and stopping, and light nodes' point lights.
#include <cstring>
#include <memory>
#include <vector>

#include "engine/display/CDspBuffer.h"
#include "engine/display/CDspContext.h"
#include "engine/scene/CDspVertexStackVertices.h"
#include "engine/scene/CEftDynamicVertexBuffer.h"
#include "engine/scene/CEftEffect.h"
#include "engine/scene/CEftEffectElementPointLightNode.h"
#include "engine/scene/CEftEffectElementRenderNode.h"
#include "engine/scene/CEftEffectElementSoundNode.h"
#include "engine/scene/CEftEffectTemplate.h"
#include "engine/scene/CEftMesh.h"
#include "engine/scene/CScnEffectNode.h"
#include "engine/scene/CScnList.h"
#include "engine/scene/tests/EftFixture.h"
#include "engine/sound/testing/CSndMainRecording.h"

namespace {

using GcxFake::Kind;

GcxFake::ElementScript EftEffectElement(Kind kind) {
  GcxFake::ElementScript e;
  e.kind = kind;
  return e;
}

// Makes the bridge, a view and an 8-byte effect file for the tests. A test writes the script first
// and then calls MakeNode, since the template is built from the script as it stands at the load.
// Afterwards it drives the library side through fake and checks the scene side through node.
class EftEffectTest : public EftTest {
 protected:
  void SetUp() override {
    EftTest::SetUp();
    MakeBridge();
    MakeView();
    WriteFile("Fx.fx", 8);
  }
  void TearDown() override {
    // The node was built on the template and goes before it, and both go while the base fixture is
    // still up.
    node.reset();
    effectTemplate.reset();
    EftTest::TearDown();
  }
  // The template of the current script and an effect node at the position.
  void MakeNode(const CMatVector3& at = CMatVector3()) {
    effectTemplate.reset(bridge->LoadEffectTemplate("Fx.fx"));
    ASSERT_NE(effectTemplate, nullptr);
    CMatMatrix43 transform;
    transform.translation = at;
    node = std::make_unique<CScnEffectNode>(effectTemplate.get(), transform);
    ASSERT_FALSE(GcxFake::Effects().empty());
    // The newest effect of the fake library is the one the node has just made. The pointer is
    // borrowed and ends with that effect.
    fake = GcxFake::Effects().back();
  }
  CEftEffect& Effect() { return *node->GetEffect(); }
  // Gives null for an index past the nodes or a node of another type. Elements that make no node
  // leave no gap, so this index can differ from the element's index in the script.
  template <typename T>
  T* ElementNode(size_t i) {
    return i < Effect().GetElementNodes().size() ? dynamic_cast<T*>(Effect().GetElementNodes()[i]) : nullptr;
  }
  GcxFake::RenderElement* RenderElement(size_t i) {
    return dynamic_cast<GcxFake::RenderElement*>(fake->elements[i].get());
  }

  std::unique_ptr<CEftEffectTemplate> effectTemplate;
  std::unique_ptr<CScnEffectNode> node;
  GcxFake::Effect* fake = nullptr;
};

TEST_F(EftEffectTest, UpdatesPassNoTimeAfterAStartOrAStop) {
  GcxFake::CurrentScript().elements = {EftEffectElement(Kind::kEmitter), EftEffectElement(Kind::kLight)};
  MakeNode({1, 2, 3});
  EXPECT_EQ(fake->position[0], 1.0f);
  EXPECT_EQ(fake->position[2], 3.0f);
  EXPECT_EQ(node->GetFlags() & kScnNodeDrawable, kScnNodeDrawable);
  ASSERT_EQ(Effect().GetElementNodes().size(), 2u);
  EXPECT_EQ(Effect().GetStateFlags(), CEftEffect::kStateNotPlaying);
  // The effect is started on the library's side, and the scene effect notices at its next Update.
  // The first argument says whether it loops.
  fake->Start(false, 0);
  GcxFake::RenderElement* element = RenderElement(0);
  element->state.position[0] = 5.0f;
  node->Update(0.5f);
  node->Update(0.25f);
  // The 0.5 of the first update after the start is passed as 0; the 0.25 of the next goes through
  // whole.
  EXPECT_EQ(fake->updates, (std::vector<float>{0.0f, 0.25f}));
  EXPECT_EQ(ElementNode<CEftEffectElementRenderNode>(0)->GetTransform().translation.x, 5.0f);

  // The update in which the effect stops updates no element node.
  element->state.position[0] = 7.0f;
  // The library effect stops during its next update, so position 7 is not taken over and the node
  // stays at 5.
  fake->stopAfterUpdates = 1;
  node->Update(0.1f);
  EXPECT_EQ(ElementNode<CEftEffectElementRenderNode>(0)->GetTransform().translation.x, 5.0f);
  EXPECT_EQ(Effect().GetStateFlags(), CEftEffect::kStateNotPlaying);
  fake->Start(false, 0);
  node->Update(0.3f);
  // The restart counts as a first update again: 0.3 arrives as 0, yet the element nodes are
  // updated and the 7 held back above is taken over.
  EXPECT_EQ(fake->updates.back(), 0.0f);
  EXPECT_EQ(ElementNode<CEftEffectElementRenderNode>(0)->GetTransform().translation.x, 7.0f);
  // Inactive elements are left alone.
  element->state.active = false;
  element->state.position[0] = 9.0f;
  // The effect itself still advances by the full 0.2; only the inactive element's node keeps 7
  // instead of taking 9.
  node->Update(0.2f);
  EXPECT_EQ(fake->updates.back(), 0.2f);
  EXPECT_EQ(ElementNode<CEftEffectElementRenderNode>(0)->GetTransform().translation.x, 7.0f);
}

TEST_F(EftEffectTest, LoopingEffectsTakeTheContextsLights) {
  GcxFake::CurrentScript().elements = {EftEffectElement(Kind::kEmitter)};
  MakeNode();
  CScnList list(16);
  list.BeginFrame(*view, 0, 0);
  CScnObjectRecord record{};
  CDspLight red, blue;
  const float redColor[3] = {1, 0, 0}, blueColor[3] = {0, 0, 1};
  red.Set(redColor, 2, CMatVector3(1, 2, 3), 4.0f, 1.0f, 0);
  blue.Set(blueColor, 2, CMatVector3(-1, -2, -3), 6.0f, 1.0f, 0);
  record.context.AddPointLight(red);
  record.context.AddPointLight(blue);
  // In order: velocity, emission offset and emission half extents, as the last three checks of
  // this test show.
  record.context.SetEffectMotion({1, 0, 0}, {0, 2, 0}, {3, 3, 3});

  // Not looping: nothing is taken.
  fake->Start(false, 0);
  node->AddToRenderList(list, nullptr, &record);
  EXPECT_EQ(fake->pointLightCalls, 0);
  fake->Start(true, 0);
  node->AddToRenderList(list, nullptr, &record);
  // Three lights are handed over although the context holds two. The third is filled in as a black
  // light at the origin with a radius of 0.01, not 0.
  EXPECT_EQ(fake->pointLightCalls, 3);
  EXPECT_EQ(fake->pointLights[0].color[0], 1.0f);
  EXPECT_EQ(fake->pointLights[0].position[2], 3.0f);
  EXPECT_EQ(fake->pointLights[0].radius, 4.0f);
  EXPECT_EQ(fake->pointLights[1].color[2], 1.0f);
  EXPECT_EQ(fake->pointLights[1].radius, 6.0f);
  const GcxFake::Effect::PointLight& unused = fake->pointLights[2];
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(unused.color[i], 0.0f);
    EXPECT_EQ(unused.position[i], 0.0f);
  }
  EXPECT_FLOAT_EQ(unused.radius, 0.01f);
  EXPECT_EQ(fake->velocity[0], 1.0f);
  EXPECT_EQ(fake->emissionHalfExtents[1], 3.0f);
  EXPECT_EQ(fake->emissionOffset[1], 2.0f);
}

TEST_F(EftEffectTest, MovingTheNodeMovesTheEffect) {
  GcxFake::CurrentScript().elements = {EftEffectElement(Kind::kTrail)};
  MakeNode({1, 0, 0});
  EXPECT_EQ(node->GetLocalBox().min.x, -3.0f);  // the fake's box -2..2 around the node at x = 1
  CMatMatrix43 moved;
  moved.translation = CMatVector3(4, 5, 6);
  moved.rotation = CMatMatrix33::FromAxisAngle(CMatVector3(0, 1, 0), 0.5f);
  node->SetTransform(moved, true);
  EXPECT_EQ(fake->transformCalls, 1);
  EXPECT_EQ(fake->position[1], 5.0f);
  // The rotation is nine floats row by row, so index 2 is row 0's z.
  EXPECT_EQ(fake->rotation[2], moved.rotation.row[0].z);
  EXPECT_EQ(Effect().GetTransform(), moved);
  node->UpdateBounds();
  // The local box is relative to the node, so the node's position is subtracted from the library's
  // box: -2 - 4 = -6 and 2 - 4 = -2 on x. The node's rotation of 0.5 does not turn or widen the
  // box.
  EXPECT_EQ(node->GetLocalBox().min, CMatVector3(-6, -7, -8));
  EXPECT_EQ(node->GetLocalBox().max, CMatVector3(-2, -3, -4));
  // A clone shares the template but runs an effect of its own; fake still names the effect of the
  // original node.
  std::unique_ptr<CScnNode> clone(node->Clone());
  auto* copy = dynamic_cast<CScnEffectNode*>(clone.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetTemplate(), effectTemplate.get());
  EXPECT_EQ(copy->GetTransform(), moved);
  EXPECT_NE(copy->GetEffect(), node->GetEffect());
}

TEST_F(EftEffectTest, NullElementsAndUnknownTemplatesMakeNoNode) {
  GcxFake::ElementScript none = EftEffectElement(Kind::kOrbiter);
  none.nullElement = true;
  GcxFake::ElementScript noSound = EftEffectElement(Kind::kSound);
  noSound.nullElement = true;
  GcxFake::CurrentScript().elements = {none, EftEffectElement(Kind::kCluster), noSound};
  MakeNode();
  ASSERT_EQ(Effect().GetElementNodes().size(), 1u);
  EXPECT_NE(ElementNode<CEftEffectElementRenderNode>(0), nullptr);
  // An index that names no render template.
  Effect().OnLightningElement(RenderElement(0), 9);
  EXPECT_EQ(Effect().GetElementNodes().size(), 1u);
  fake->Start(false, 0);
  node->Update(0.1f);
  node->Update(0.1f);
}

TEST_F(EftEffectTest, RenderNodesDrawTheirElement) {
  // Three of the four constant records are for the vertex shader and one is for the pixel shader.
  // The first vertex record belongs to the template and stays fixed, so the layout is: 0 fixed, 1
  // and 2 changing, 3 pixel.
  GcxFake::ElementScript particles = EftEffectElement(Kind::kEmitter);
  particles.streamCount = 2;
  particles.primitiveCount = 6;
  particles.vertexBindings = 3;
  particles.templateBindings = 1;
  particles.pixelBindings = 1;
  // Three particles of four floats; each becomes a quad of four vertices, 12 in all.
  particles.particles = {1, 2, 3, 0.5f, 4, 5, 6, 0.25f, 7, 8, 9, 0.125f};
  GcxFake::ElementScript opaque = EftEffectElement(Kind::kLightning);
  opaque.blendMode = 0;
  GcxFake::CurrentScript().elements = {particles, opaque};
  MakeNode();
  auto* render = ElementNode<CEftEffectElementRenderNode>(0);
  ASSERT_NE(render, nullptr);
  EXPECT_EQ(render->GetFlags() & (kScnNodeUnlit | kScnNodeDrawable), kScnNodeUnlit | kScnNodeDrawable);
  EXPECT_EQ(render->GetDynamicMaterialData(), &render->GetMaterialData());
  const CEftElementMaterialData& data = render->GetMaterialData();
  EXPECT_EQ(data.GetVectorCount(), 2);
  EXPECT_EQ(data.GetIntegers()[0], 3);
  EXPECT_EQ(data.GetIntegers()[1], 1);
  ASSERT_EQ(data.records.size(), 4u);
  GcxFake::RenderElement* element = RenderElement(0);
  EXPECT_EQ(data.records[2].firstRegister, 22);
  // Records point at the library's floats and do not copy them, which is why pointers are compared
  // here and after the update.
  EXPECT_EQ(data.records[2].data, element->constants[2].data());
  EXPECT_EQ(data.records[3].data, element->constants[3].data());

  // Two library streams and the stack: the stack's element closes the declaration on stream 2.
  CEftMesh* mesh = render->GetMesh();
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->GetVertexCount(), 12u);
  EXPECT_EQ(mesh->GetLibraryStreamCount(), 2u);
  EXPECT_EQ(mesh->GetStreamCount(), 3u);
  EXPECT_GE(mesh->GetDeclaration(), 0);
  ASSERT_EQ(mesh->GetDeclarationElementCount(), 3u);
  const CDspVertexElement& last = mesh->GetDeclarationElements()[2];
  EXPECT_EQ(last.stream, 2u);
  EXPECT_EQ(last.offset, 0u);
  EXPECT_EQ(last.size, 16u);
  EXPECT_EQ(last.typeCode, 3u);
  EXPECT_EQ(last.usageCode, 0u);
  EXPECT_EQ(last.usageIndex, 0u);
  EXPECT_EQ(mesh->GetDeclarationElements()[1].stream, 1u);
  EXPECT_EQ(mesh->GetVertices(0), bridge->GetVertexBuffer(element->data.streams[0]));
  uint32_t streams = 0;
  EXPECT_EQ(mesh->GetStreams(0, &streams), mesh->GetDeclaration());
  EXPECT_EQ(streams, 3u);

  // Updates re-read only the changing records, at most as many as were built, and the depth.
  float fresh[4] = {42, 0, 0, 0};
  // Thirty bindings meet four built records, so copying by the new count would run past them.
  // Records 1 and 2 take the new floats; the template's record 0 and the pixel record 3 keep
  // theirs.
  GcxConstantBinding many[30];
  for (GcxConstantBinding& b : many) b = {50, 1, fresh};
  element->data.bindings = many;
  element->data.bindingCount = 30;
  element->data.primitiveCount = 4;
  element->state.sortDepth = 12.5f;
  fake->Start(false, 0);
  node->Update(0.0f);
  EXPECT_NE(data.records[0].data, fresh);
  EXPECT_EQ(data.records[1].data, fresh);
  EXPECT_EQ(data.records[2].data, fresh);
  EXPECT_EQ(data.records[3].data, element->constants[3].data());
  EXPECT_EQ(data.GetPrimitiveCount(), 4u);
  float distance = 0.0f;
  // The distance is the sort depth the library gave, not one measured from the camera at x = 100.
  EXPECT_TRUE(render->GetDistance(CMatVector3(100, 0, 0), 1.0f, distance));
  EXPECT_EQ(distance, 12.5f);

  // Without this frame's stack nothing draws; with it each particle fills its quad's four vertices.
  EXPECT_EQ(mesh->GetIndices(), nullptr);
  CScnList list(16);
  list.BeginFrame(*view, 0, 0);
  CDspViewParameters camera;
  // The order matters: the bridge's BeginFrame locks the dynamic buffer, and AddToRenderList then
  // reserves space in it and writes the particles.
  ASSERT_TRUE(bridge->BeginFrame(camera));
  Effect().AddToRenderList(list);
  ASSERT_EQ(list.GetList(3).size(), 1u);  // blended: drawn in pass 7, back to front
  EXPECT_EQ(list.GetList(3)[0].mesh, mesh);
  EXPECT_EQ(list.GetList(3)[0].dynamicData, &render->GetMaterialData());
  ASSERT_EQ(list.GetList(0).size(), 1u);
  EXPECT_NE(mesh->GetIndices(), nullptr);
  CDspVertexStackVertices* stack = mesh->GetVertexStack();
  ASSERT_NE(stack, nullptr);
  EXPECT_EQ(stack->GetCount(), 12u);
  // Handle and offset are kept now, to find the same bytes again after the frame has ended.
  const int handle = stack->GetHandle();
  const uint32_t offset = stack->GetStreamOffset();
  // The collection's end unlocks the buffer: the passes draw from an unlocked buffer.
  list.EndCollect();
  EXPECT_FALSE(bridge->GetDynamicBuffer()->IsLocked());
  EXPECT_FALSE(bridge->GetDynamicBuffer()->GetBuffer(0)->IsLocked());
  bridge->EndFrame();
  void* bytes = nullptr;
  ASSERT_TRUE(CDspBuffer::Get()->LockVertexBufferAll(handle, &bytes));
  const float* written = reinterpret_cast<const float*>(static_cast<const uint8_t*>(bytes) + offset);
  // Vertex 5, for example, belongs to particle 5 / 4 = 1 and must hold 4, 5, 6 and 0.25.
  for (int vertex = 0; vertex < 12; ++vertex)
    EXPECT_EQ(std::memcmp(written + vertex * 4, particles.particles.data() + (vertex / 4) * 4, 16), 0)
        << vertex;
  CDspBuffer::Get()->UnlockVertexBuffer(handle);
  // A frame whose reservation fails draws nothing, rather than last frame's region.
  render->PrepareInstances();
  EXPECT_EQ(mesh->GetIndices(), nullptr);
}

// Three ways to be undrawable: too many declaration elements, 4 * 5 + 1 = 21; a fifth stream; and
// an index set that is gone. The elements still get their nodes and meshes, with declaration -1
// and null indices to mark them.
TEST_F(EftEffectTest, RenderDataTheBridgeCannotDrawDrawsNothing) {
  GcxFake::ElementScript wide = EftEffectElement(Kind::kOrbiter);  // 4 streams of 5 elements and a stack
  wide.streamCount = 4;
  wide.vertexElements = std::vector<GcxVertexElement>(5, GcxVertexElement{0, 4, 0, 5, 0});
  wide.vertices = std::vector<float>(20, 0.0f);
  wide.particles = {0, 0, 0, 0};
  GcxFake::ElementScript five = EftEffectElement(Kind::kTrail);
  five.streamCount = 5;
  GcxFake::ElementScript fine = EftEffectElement(Kind::kTrail);
  GcxFake::CurrentScript().elements = {wide, five, fine};
  // MakeNode is not used because the index set has to be released between the load and the making
  // of the effect.
  effectTemplate.reset(bridge->LoadEffectTemplate("Fx.fx"));
  ASSERT_NE(effectTemplate, nullptr);
  // The third element's index set is given back before the effect exists.
  const int32_t lastIndices = int32_t(bridge->GetIndexBuffers().size()) - 1;
  bridge->ReleaseIndexBuffer(lastIndices);
  node = std::make_unique<CScnEffectNode>(effectTemplate.get(), CMatMatrix43());
  ASSERT_EQ(Effect().GetElementNodes().size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    CEftMesh* mesh = ElementNode<CEftEffectElementRenderNode>(i)->GetMesh();
    EXPECT_EQ(mesh->GetDeclaration(), -1) << i;
    EXPECT_EQ(mesh->GetIndices(), nullptr) << i;
  }
}

TEST_F(EftEffectTest, SoundNodesPlayAsTheLibraryAsks) {
  // The recording must exist before the node, whose two sound objects, one for each scripted
  // sound, are made in it.
  CSndMainRecording sounds;
  GcxFake::ElementScript sound = EftEffectElement(Kind::kSound);
  sound.sounds = {{"loop", 1}, {"shot", 2}};
  sound.minDistance = 1.0f;
  sound.maxDistance = 5.0f;
  GcxFake::CurrentScript().elements = {sound};
  MakeNode();
  auto* soundNode = ElementNode<CEftEffectElementSoundNode>(0);
  ASSERT_NE(soundNode, nullptr);
  EXPECT_EQ(soundNode->GetFlags() & 0xCu, 0xCu);
  auto* element = dynamic_cast<GcxFake::SoundElement*>(fake->elements[0].get());
  EXPECT_EQ(element->responder, static_cast<GcxEffectSoundElementResponder*>(soundNode));
  ASSERT_EQ(sounds.sounds.size(), 2u);
  // Borrowed pointers: they end with the node, whose reset empties this list at the end of the
  // test.
  CSndSoundRecording* looping = sounds.sounds[0];
  CSndSoundRecording* oneShot = sounds.sounds[1];
  EXPECT_EQ(looping->GetName(), "loop");
  element->state.position[0] = 3.0f;
  GcxEffectSoundElementResponder* responder = element->responder;
  // Play takes the entry, volume, pitch and looping. The volume of 1.5 is limited to 1 and the
  // pitch passes unchanged, while the script's distances 1 and 5 become 10 and 50 through the
  // bridge's scale of 10.
  responder->Play(0, 1.5f, 1.25f, true);
  responder->Play(1, 0.5f, 0.75f, false);
  EXPECT_TRUE(looping->IsLooping());
  EXPECT_EQ(looping->m_volume, 1.0f);
  EXPECT_EQ(looping->m_pitch, 1.25f);
  EXPECT_EQ(looping->m_minDistance, 10.0f);
  EXPECT_EQ(looping->m_maxDistance, 50.0f);
  EXPECT_EQ(looping->m_position.x, 3.0f);
  EXPECT_EQ(oneShot->m_volume, 0.5f);
  // A playing entry is not restarted; an entry past the sounds is nothing.
  responder->Play(1, 0.9f, 1.0f, false);
  responder->Play(7, 0.9f, 1.0f, false);
  EXPECT_EQ(oneShot->plays, 1);
  EXPECT_EQ(oneShot->m_volume, 0.5f);
  const float at[3] = {4, 5, 6};
  responder->SetPosition(at);
  EXPECT_EQ(oneShot->m_position.y, 5.0f);
  // Stop ends the looping sound and lets the one-shot play out.
  responder->Stop();
  EXPECT_FALSE(looping->IsPlaying());
  EXPECT_TRUE(oneShot->IsPlaying());
  // Muting stops everything and ignores requests.
  soundNode->SetMuted(true);
  EXPECT_FALSE(oneShot->IsPlaying());
  responder->Play(0, 1.0f, 1.0f, true);
  EXPECT_FALSE(looping->IsPlaying());
  const float elsewhere[3] = {9, 9, 9};
  responder->SetPosition(elsewhere);
  EXPECT_EQ(oneShot->m_position.y, 5.0f);
  // The node follows its element.
  fake->Start(false, 0);
  // Muting stops the sounds, not the node: it still takes over the element's position.
  node->Update(0.1f);
  node->Update(0.1f);
  EXPECT_EQ(soundNode->GetTransform().translation.x, 3.0f);
  node.reset();
  EXPECT_TRUE(sounds.sounds.empty());
}

TEST_F(EftEffectTest, LightNodesAddOnePointLightAFrame) {
  GcxFake::ElementScript light = EftEffectElement(Kind::kLight);
  light.color[0] = 0.25f;
  light.radius = 7.0f;
  GcxFake::CurrentScript().elements = {light, EftEffectElement(Kind::kEmitter)};
  MakeNode();
  auto* lightNode = ElementNode<CEftEffectElementPointLightNode>(0);
  ASSERT_NE(lightNode, nullptr);
  EXPECT_EQ(lightNode->GetFlags() & 0xBu, 0xAu);  // unlit, a list participant, not drawable
  auto* element = dynamic_cast<GcxFake::LightElement*>(fake->elements[0].get());
  element->state.position[1] = 2.0f;
  fake->Start(false, 0);
  CScnList list(16);
  for (int frame = 0; frame < 2; ++frame) {
    node->Update(0.1f);
    // BeginFrame empties the list's lights, so a count of 1 in both frames means one light added
    // per frame and none carried over.
    list.BeginFrame(*view, 0, 0);
    Effect().AddToRenderList(list);
    ASSERT_EQ(list.GetLights().size(), 1u) << frame;
    const CDspSpotLight& added = list.GetLights()[0];
    EXPECT_EQ(added.color[0], 0.25f);
    EXPECT_EQ(added.range, 7.0f);
    EXPECT_EQ(added.intensity, 1.0f);
    EXPECT_EQ(added.position.y, 2.0f);
  }
  // Element flags go to every element node, not to the effect node.
  const uint32_t own = node->GetFlags();
  node->SetElementFlags(kScnNodeHidden, true);
  EXPECT_EQ(node->GetFlags(), own);
  for (CEftEffectElementNode* element : Effect().GetElementNodes())
    EXPECT_TRUE(element->GetFlags() & kScnNodeHidden);
  // With the flag set the light node adds nothing: hiding acts on lights too, not only on drawn
  // nodes.
  list.BeginFrame(*view, 0, 0);
  Effect().AddToRenderList(list);
  EXPECT_TRUE(list.GetLights().empty());
  node->SetElementFlags(kScnNodeHidden, false);
  EXPECT_FALSE(lightNode->GetFlags() & kScnNodeHidden);
}

}  // namespace
