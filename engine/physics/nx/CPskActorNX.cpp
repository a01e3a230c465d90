/*
 * Wraps one platform actor and forwards the engine's body operations to it, keeping a cached pose
 * and flags beside it. Once the actor pointer is null, after Detach for example, platform calls
 * are skipped and getters return default values. Operations that place the body or change its
 * kinematic state, collision, raycasting or group hold the scene lock through Guard. Velocities,
 * forces, mass, damping and the Move methods do not take it here. An object's life ends with
 * Release, which also removes it from the main object's records.
 */
#include "engine/physics/nx/CPskActorNX.h"

#include "engine/physics/nx/CPskMainNX.h"

CPskActorNX::CPskActorNX(NxActor* actor, CPskMainNX* main, uint32_t index, bool isStatic, bool kinematic)
    : m_main(main), m_actor(actor) {
  m_index = index;
  m_flags = (isStatic ? kFlagStatic : 0) | (kinematic ? kFlagKinematic : 0);
  // The back pointer lets code that gets a platform actor from the scene find this wrapper.
  if (m_actor) m_actor->userData = this;
}

// Without a main object there is no scene lock to take, so all such actors share one static mutex
// and the callers need no special case.
CPskSceneWriteGuard CPskActorNX::Guard() const {
  static std::shared_mutex s_detached;
  return CPskSceneWriteGuard(m_main ? m_main->GetSceneLock() : s_detached);
}

// The order matters: joints must drop the actor while its pointer is still valid, and the main
// object must drop this wrapper before it is deleted. The guard unlocks after the delete, which
// works because the mutex lives outside this object.
void CPskActorNX::Release() {
  CPskSceneWriteGuard guard = Guard();
  if (m_actor && m_main) m_main->ForgetJointBody(m_actor);
  if (m_actor) m_actor->getScene().releaseActor(*m_actor);
  m_actor = nullptr;
  if (m_main) m_main->ForgetActor(this);
  delete this;
}

// After Detach the cached pose keeps its last value.
void CPskActorNX::RefreshPose() {
  if (!m_actor) return;
  const NxMat34 pose = m_actor->getGlobalPose();
  m_pose.translation = PskFromNx(pose.t);
  m_pose.rotation = PskFromNx(pose.M);
}

void CPskActorNX::SetPosition(const CMatVector3& position) {
  CPskSceneWriteGuard guard = Guard();
  // The cache is written before the null check, so a detached body still reports the position it
  // was last given.
  m_pose.translation = position;
  if (!m_actor) return;
  m_actor->setGlobalPosition(PskToNx(position));
  // Moving a static body is reported to the main object; a dynamic one is not reported here.
  if (IsStatic() && m_main) m_main->ReportSceneChanged();
}

// Sets a target that a kinematic body reaches during the next simulation step. The cached pose
// therefore stays as it is until RefreshPose runs.
void CPskActorNX::MovePosition(const CMatVector3& position) {
  if (m_actor) m_actor->moveGlobalPosition(PskToNx(position));
}

void CPskActorNX::SetOrientation(const CMatMatrix33& rows) {
  CPskSceneWriteGuard guard = Guard();
  m_pose.rotation = rows;
  if (!m_actor) return;
  m_actor->setGlobalOrientation(PskToNx(rows));
  if (IsStatic() && m_main) m_main->ReportSceneChanged();
}

void CPskActorNX::MoveOrientation(const CMatMatrix33& rows) {
  if (m_actor) m_actor->moveGlobalOrientation(PskToNx(rows));
}

void CPskActorNX::SetLinearVelocity(const CMatVector3& velocity) {
  if (m_actor) m_actor->setLinearVelocity(PskToNx(velocity));
}

void CPskActorNX::AddForce(const CMatVector3& force) {
  // The force acts over the next step, and the last argument wakes a sleeping body. AddTorque
  // works the same way.
  if (m_actor) m_actor->addForce(PskToNx(force), NX_FORCE, true);
}

CMatVector3 CPskActorNX::GetLinearVelocity() {
  return m_actor ? PskFromNx(m_actor->getLinearVelocity()) : CMatVector3();
}

void CPskActorNX::SetMaxAngularVelocity(float value) {
  if (m_actor) m_actor->setMaxAngularVelocity(value);
}

void CPskActorNX::SetLinearDamping(float value) {
  if (m_actor) m_actor->setLinearDamping(value);
}

CMatVector3 CPskActorNX::GetLinearMomentum() {
  return m_actor ? PskFromNx(m_actor->getLinearMomentum()) : CMatVector3();
}

void CPskActorNX::SetAngularVelocity(const CMatVector3& velocity) {
  if (m_actor) m_actor->setAngularVelocity(PskToNx(velocity));
}

void CPskActorNX::AddTorque(const CMatVector3& torque) {
  if (m_actor) m_actor->addTorque(PskToNx(torque), NX_FORCE, true);
}

CMatVector3 CPskActorNX::GetAngularVelocity() {
  return m_actor ? PskFromNx(m_actor->getAngularVelocity()) : CMatVector3();
}

void CPskActorNX::SetAngularMomentum(const CMatVector3& momentum) {
  if (m_actor) m_actor->setAngularMomentum(PskToNx(momentum));
}

void CPskActorNX::SetAngularDamping(float value) {
  if (m_actor) m_actor->setAngularDamping(value);
}

void CPskActorNX::SetSleeping(bool sleeping) {
  if (!m_actor) return;
  if (sleeping)
    m_actor->putToSleep();
  else
    m_actor->wakeUp(0.4f);
}

void CPskActorNX::SetSleepEnergyThreshold(float value) {
  if (m_actor) m_actor->setSleepEnergyThreshold(value);
}

bool CPskActorNX::IsSleeping() { return m_actor && m_actor->isSleeping(); }

void CPskActorNX::SetGravity(bool enable) {
  if (!m_actor) return;
  // The platform flag has the opposite sense, so enabling gravity clears it. SetCollision and
  // SetRaycastable invert their argument for the same reason.
  if (enable)
    m_actor->clearBodyFlag(NX_BF_DISABLE_GRAVITY);
  else
    m_actor->raiseBodyFlag(NX_BF_DISABLE_GRAVITY);
}

void CPskActorNX::SetMass(float mass) {
  if (m_actor) m_actor->setMass(mass);
}

float CPskActorNX::GetMass() { return m_actor ? m_actor->getMass() : 0.0f; }

void CPskActorNX::SetKinematic(bool kinematic) {
  CPskSceneWriteGuard guard = Guard();
  // A static actor has no body to switch. For the others the cached flag changes together with the
  // platform flag, so the two agree.
  if (!m_actor || IsStatic()) return;
  if (kinematic) {
    m_actor->raiseBodyFlag(NX_BF_KINEMATIC);
    m_flags |= kFlagKinematic;
  } else {
    m_actor->clearBodyFlag(NX_BF_KINEMATIC);
    m_flags &= ~kFlagKinematic;
  }
}

void CPskActorNX::SetCollision(bool enable) {
  CPskSceneWriteGuard guard = Guard();
  if (!m_actor) return;
  if (enable)
    m_actor->clearActorFlag(NX_AF_DISABLE_COLLISION);
  else
    m_actor->raiseActorFlag(NX_AF_DISABLE_COLLISION);
}

void CPskActorNX::SetRaycastable(bool raycastable) {
  CPskSceneWriteGuard guard = Guard();
  if (!m_actor) return;
  // Raycasting is switched off shape by shape, so shapes added to the actor later would not be
  // covered.
  for (uint32_t i = 0; i < m_actor->getNbShapes(); ++i)
    m_actor->getShapes()[i]->setFlag(NX_SF_DISABLE_RAYCASTING, !raycastable);
}

void CPskActorNX::SetGroup(uint16_t group) {
  CPskSceneWriteGuard guard = Guard();
  if (!m_actor) return;
  m_actor->setGroup(group);
  // The actor and its shapes carry separate group numbers, and both are set so that filters on
  // either one see the same group.
  for (uint32_t i = 0; i < m_actor->getNbShapes(); ++i) m_actor->getShapes()[i]->setGroup(group);
}

// Reads the actor's own number. A result of 0 can mean group 0 or no actor.
uint16_t CPskActorNX::GetGroup() { return m_actor ? m_actor->getGroup() : 0; }
