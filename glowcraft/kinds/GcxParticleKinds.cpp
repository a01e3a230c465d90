#include "glowcraft/kinds/GcxParticleKinds.h"

#include "glowcraft/kinds/CGcxPtlEmitterClusterTemplate.h"
#include "glowcraft/kinds/CGcxPtlEmitterTemplate.h"
#include "glowcraft/kinds/CGcxPtlOrbiterTemplate.h"
#include "glowcraft/runtime/CGcxEffectTemplate.h"

namespace glowcraft {

void RegisterParticleKinds() {
  CGcxEffectTemplate::RegisterKind(CGcxEffectTemplate::kEmitterCode, &CGcxPtlEmitterTemplate::Read);
  CGcxEffectTemplate::RegisterKind(CGcxPtlOrbiterTemplate::kOrbiterCode, &CGcxPtlOrbiterTemplate::Read);
  CGcxEffectTemplate::RegisterKind(CGcxPtlEmitterClusterTemplate::kClusterCode, &CGcxPtlEmitterClusterTemplate::Read);
}

namespace {

struct GcxParticleKindRegistration {
  GcxParticleKindRegistration() { RegisterParticleKinds(); }
};

const GcxParticleKindRegistration kGcxParticleKindRegistration;

}  // namespace
}  // namespace glowcraft
