//! class CShdVS_DiffuseSpecular
//! kind vertex
//! mask 0xF
//! rows 0x300 0|1|2 0|4 0|8
//! input palette c18 needs 3
//! input fogvolume c12 needs 8
//! input transform c16
//! roles 0 - 1 -
#include "PackedVertex.glsl"
out vec3 vWorld;
out vec3 vNormal;
out vec3 vEye;
out float vAmbient;
out vec2 vTexCoord;
out vec2 vTexCoord2;
out vec4 vFog;

void main() {
  vec3 world = WorldPosition(SkinnedPosition(inPosition));
  vWorld = world;
  vNormal = WorldDirection(SkinnedNormal(PackedNormal()));
  vEye = normalize(world - vc[7].xyz);
  vAmbient = PackedAmbient();
  vec4 t0 = vc[IN_transform], t1 = vc[IN_transform + 1];
  vTexCoord = inShortTexCoord0 * t0.xy + t0.zw;
  vTexCoord2 = inShortTexCoord1 * t1.xy + t1.zw;
  vFog = FogTerms(world);
  gl_Position = ClipPosition(world);
}
