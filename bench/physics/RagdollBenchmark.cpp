// Sixteen fallen soldiers: ragdoll01 blends dropped onto a box, stepped as the game steps them (one
// simulation of 1/60 s, then every blend's update). Each benchmark iteration is one such step, from a
// fresh scene: 600 steps for the mean, the first 60 (the busiest part of the fall) on their own, and the
// same bodies and joints in a bare rigid-body world as the baseline.
// Goal: at most 2 ms per step on one core, optimised build, mean over 600 steps.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "engine/physics/CPskActorLayout.h"
#include "engine/physics/CPskJoint.h"
#include "engine/physics/CPskRagdoll.h"
#include "engine/physics/CPskRagdollBoneMap.h"
#include "engine/physics/CPskRagdollLayout.h"
#include "engine/physics/nx/CPskActorNX.h"
#include "engine/physics/nx/CPskMainNX.h"
#include "engine/scene/CAniSkeleton.h"
#include "engine/scene/CAniSkeletonPose.h"
#include "platform/physx/NxBullet.h"
#include "tools/ragdollbinding/CFmtRagdollBindingWriter.h"

namespace {

// Times falling ragdolls through the engine's own physics and, for comparison, through a bare
// Bullet world. Each iteration builds a RagdollScene with the timer paused, steps it, and tears it
// down paused again, so that steps are what is measured. The scene loads one layout, bone map and
// binding, which all sixteen blends share, while each blend has its own pose and root. The Bullet
// variant never steps its scene: it copies the starting bodies and joints from it and borrows its
// collision shapes, so the scene has to outlive the simulation.
constexpr int kRagdolls = 16;
constexpr float kStep = 1.0f / 60.0f;

// Returns the whole file unchanged; a file that cannot be opened gives an empty string, not an
// error.
std::string BenchSampleText(const std::string& name) {
  std::ifstream in(std::string(EF_SOURCE_ROOT) + "/sample/configs/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct RagdollScene {
  RagdollScene() {
    main = new CPskMainNX(CMatVector3(0, -92, 0), "eng");
    CPskActorLayout* floor = main->CreateActorLayout("floor", true, false, 0);
    floor->AddBox(main->CreateMaterial("ground"), CMatVector3(60, 2, 60), CMatMatrix43());
    main->CreateActor(floor, CMatMatrix43());
    floor->Release();
    layout.reset(new CPskRagdollLayout(*main, BenchSampleText("ragdoll01.txt")));
    std::string error;
    CFmtRagdollBindingWriter::Parse(BenchSampleText("ragdoll01.bom.txt"), source, error);
    bytes = CFmtRagdollBindingWriter::Write(source, false);
    CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
    // Both objects read from the same stream, the second starting where the first stopped, so
    // these two lines must keep their order.
    boneMap.reset(new CPskRagdollBoneMap(in));
    binding.reset(new CPskRagdollAniSkeletonLayout(in));
    std::vector<int32_t> parents;
    for (const CFmtBomBone& bone : source.bones) parents.push_back(bone.parent);
    skeleton.reset(new CAniSkeleton(parents));
    for (int i = 0; i < kRagdolls; ++i) {
      poses.emplace_back(new CAniSkeletonPose(*skeleton));
      blends.emplace_back(new CPskRagdollBlend);
      // A 4 x 4 grid, 20 units apart and centred on the floor, with each ragdoll one unit higher
      // than the last: i = 5 starts at x = -10, y = 15, z = -10.
      const float x = float(i % 4) * 20.0f - 30.0f, z = float(i / 4) * 20.0f - 30.0f;
      roots.push_back(CMatMatrix43(CMatMatrix33::FromAxisRotation(0, 0.4f * float(i % 3)),
                                   CMatVector3(x, 10.0f + float(i), z)));
      blends.back()->Init(poses.back().get(), *layout, *binding, *boneMap, roots.back(), 0.5f, true);
    }
  }
  // Members are destroyed only after this body has run, so without the resets the blends and the
  // layout would still exist when main is released. Blends go first because they were initialised
  // from the layout.
  ~RagdollScene() {
    blends.clear();
    layout.reset();
    main->Release();
  }
  // Simulation comes first so that each blend updates from the bodies' new positions. The roots
  // stay at their starting transforms throughout.
  void Step() {
    main->Simulate(kStep);
    for (int i = 0; i < kRagdolls; ++i) blends[size_t(i)]->Update(roots[size_t(i)], kStep, true, true);
  }

  CPskMainNX* main;
  std::unique_ptr<CPskRagdollLayout> layout;
  CFmtRagdollBinding source;
  std::vector<uint8_t> bytes;
  std::unique_ptr<CPskRagdollBoneMap> boneMap;
  std::unique_ptr<CPskRagdollAniSkeletonLayout> binding;
  std::unique_ptr<CAniSkeleton> skeleton;
  std::vector<std::unique_ptr<CAniSkeletonPose>> poses;
  std::vector<std::unique_ptr<CPskRagdollBlend>> blends;
  std::vector<CMatMatrix43> roots;
};

void RunSteps(benchmark::State& state, int steps) {
  for (auto _ : state) {
    state.PauseTiming();
    auto scene = std::make_unique<RagdollScene>();
    state.ResumeTiming();
    for (int i = 0; i < steps; ++i) scene->Step();
    state.PauseTiming();
    scene.reset();
    // The timer has to be running again when the iteration ends, because the next one begins by
    // pausing it.
    state.ResumeTiming();
  }
  // Seconds per step, as time / (steps x iterations): 5 iterations of 600 steps in 6 s give 0.002,
  // which is 2 ms.
  state.counters["ms_per_step"] = benchmark::Counter(
      double(steps) * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_SixteenRagdolls600Steps(benchmark::State& state) { RunSteps(state, 600); }
void BM_SixteenRagdollsFirst60Steps(benchmark::State& state) { RunSteps(state, 60); }

// The same bodies (their Bullet shapes, masses and poses at the start) and joints (ball sockets and hinges
// at the same anchors), in a plain dynamics world stepped at 1/60 s.
void BM_BareBulletSameBodies600Steps(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto scene = std::make_unique<RagdollScene>();
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
    world.setGravity(btVector3(0, -92, 0));
    btBoxShape floorShape(btVector3(60, 2, 60));
    // Mass 0 makes the body static in Bullet, so the floor needs no inertia.
    btRigidBody floor(btRigidBody::btRigidBodyConstructionInfo(0, nullptr, &floorShape));
    world.addRigidBody(&floor);
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<btTypedConstraint>> joints;
    for (auto& blend : scene->blends) {
      // This ragdoll's bodies in GetBodies order, which the joints' bodyA and bodyB index below.
      // It restarts for each blend, while bodies collects those of all sixteen.
      std::vector<btRigidBody*> own;
      for (CPskActor* actor : blend->m_ragdoll->GetBodies()) {
        btRigidBody& source = *static_cast<CPskActorNX*>(actor)->GetNxActor()->impl()->body;
        btVector3 inertia;
        const btScalar mass = btScalar(actor->GetMass());
        source.getCollisionShape()->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, source.getCollisionShape(), inertia);
        // There is no motion state, so Bullet takes the starting pose from this field; left out,
        // every body would start at the origin.
        info.m_startWorldTransform = source.getWorldTransform();
        bodies.emplace_back(new btRigidBody(info));
        world.addRigidBody(bodies.back().get());
        own.push_back(bodies.back().get());
      }
      const auto& layoutJoints = scene->layout->GetJoints();
      for (size_t j = 0; j < layoutJoints.size(); ++j) {
        CPskJoint* joint = blend->m_ragdoll->GetLayoutJoint(int(j));
        // A layout joint may have no joint in the ragdoll; it is skipped, and j still matches the
        // layout's entry for the others.
        if (!joint) continue;
        btRigidBody& a = *own[size_t(layoutJoints[j].bodyA)];
        btRigidBody& b = *own[size_t(layoutJoints[j].bodyB)];
        const CMatVector3 p = joint->GetGlobalAnchor();
        const btVector3 anchor(p.x, p.y, p.z);
        // Bullet wants the pivot in each body's own frame: for an unrotated body at x = 10, a
        // world anchor at x = 12 becomes 2.
        const btVector3 pa = a.getWorldTransform().invXform(anchor),
                        pb = b.getWorldTransform().invXform(anchor);
        if (joint->GetType() == CPskJoint::kTypeRevolute) {
          const CMatVector3 ax = joint->GetGlobalAxis();
          const btVector3 axis(ax.x, ax.y, ax.z);
          // An axis is a direction, so it is only rotated into each body's frame; the transpose of
          // a rotation is its inverse.
          joints.emplace_back(new btHingeConstraint(a, b, pa, pb,
                                                    a.getWorldTransform().getBasis().transpose() * axis,
                                                    b.getWorldTransform().getBasis().transpose() * axis));
        } else {
          // Every type other than revolute becomes a ball socket, and no joint here is given
          // limits.
          joints.emplace_back(new btPoint2PointConstraint(a, b, pa, pb));
        }
        // True turns off collisions between the two joined bodies, whose shapes may overlap at the
        // joint.
        world.addConstraint(joints.back().get(), true);
      }
    }
    state.ResumeTiming();
    // With 0 substeps Bullet advances by exactly the time given, one simulation step per call,
    // instead of accumulating time towards a fixed step.
    for (int i = 0; i < 600; ++i) world.stepSimulation(kStep, 0);
    state.PauseTiming();
    // Constraints refer to bodies, and bodies to the scene's shapes, so the world is emptied in
    // that order before the scene goes.
    for (auto& c : joints) world.removeConstraint(c.get());
    for (auto& b : bodies) world.removeRigidBody(b.get());
    world.removeRigidBody(&floor);
    scene.reset();
    state.ResumeTiming();
  }
  state.counters["ms_per_step"] = benchmark::Counter(
      600.0 * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Fixed counts keep the run short, as one iteration is already a whole fall: 5 x 600 = 3000 steps
// here, 20 x 60 = 1200 for the first part.
BENCHMARK(BM_SixteenRagdolls600Steps)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SixteenRagdollsFirst60Steps)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_BareBulletSameBodies600Steps)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
