// The element kinds' places in the effect templates' kind table: the particle kinds, trails, lightning,
// sounds and point lights. The library fills the table when it is loaded; programs that link the kinds'
// component alone call RegisterParticleKinds.
#pragma once

namespace glowcraft {

void RegisterParticleKinds();

}  // namespace glowcraft
