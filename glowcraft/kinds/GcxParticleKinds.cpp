/*
 * Pairs the code of each element kind with its static Read function in the kind table of
 * CGcxEffectTemplate. The same routine has two kinds of callers: a constant at namespace scope
 * runs it during static initialization, and programs may call it themselves, so it can run several
 * times in one process and a repeated registration has to leave the table usable.
 */
#include "glowcraft/kinds/GcxParticleKinds.h"

#include "glowcraft/kinds/CGcxPointLightTemplate.h"
#include "glowcraft/kinds/CGcxPtlEmitterClusterTemplate.h"
#include "glowcraft/kinds/CGcxPtlEmitterTemplate.h"
#include "glowcraft/kinds/CGcxPtlLightningTemplate.h"
#include "glowcraft/kinds/CGcxPtlOrbiterTemplate.h"
#include "glowcraft/kinds/CGcxPtlTrailTemplate.h"
#include "glowcraft/kinds/CGcxSoundTemplate.h"
#include "glowcraft/runtime/CGcxEffectTemplate.h"

namespace glowcraft {

void RegisterParticleKinds() {
  CGcxEffectTemplate::RegisterKind(CGcxEffectTemplate::kEmitterCode, &CGcxPtlEmitterTemplate::Read);
  CGcxEffectTemplate::RegisterKind(CGcxPtlOrbiterTemplate::kOrbiterCode, &CGcxPtlOrbiterTemplate::Read);
  CGcxEffectTemplate::RegisterKind(CGcxPtlEmitterClusterTemplate::kClusterCode,
                                   &CGcxPtlEmitterClusterTemplate::Read);
  CGcxEffectTemplate::RegisterKind(CGcxPtlTrailTemplate::kTrailCode, &CGcxPtlTrailTemplate::Read);
  CGcxEffectTemplate::RegisterKind(CGcxPtlLightningTemplate::kLightningCode, &CGcxPtlLightningTemplate::Read);
  CGcxEffectTemplate::RegisterKind(CGcxSoundTemplate::kSoundCode, &CGcxSoundTemplate::Read);
  CGcxEffectTemplate::RegisterKind(CGcxPointLightTemplate::kLightCode, &CGcxPointLightTemplate::Read);
}

namespace {

struct GcxParticleKindRegistration {
  GcxParticleKindRegistration() { RegisterParticleKinds(); }
};

// Exists only for its constructor's side effect; nothing reads it.
const GcxParticleKindRegistration kGcxParticleKindRegistration;

}  // namespace
}  // namespace glowcraft
