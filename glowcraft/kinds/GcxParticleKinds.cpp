#include "glowcraft/kinds/GcxParticleKinds.h"

#include "glowcraft/kinds/CGcxPtlEmitterTemplate.h"
#include "glowcraft/runtime/CGcxEffectTemplate.h"

namespace glowcraft {

void RegisterParticleKinds() {
  CGcxEffectTemplate::RegisterKind(CGcxEffectTemplate::kEmitterCode, &CGcxPtlEmitterTemplate::Read);
}

namespace {

struct GcxParticleKindRegistration {
  GcxParticleKindRegistration() { RegisterParticleKinds(); }
};

const GcxParticleKindRegistration kGcxParticleKindRegistration;

}  // namespace
}  // namespace glowcraft
