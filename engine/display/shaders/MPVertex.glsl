// The MP family's vertex stage: world position and normal, the direction from the eye, the fog terms
// and the texture-coordinate transform (scale, offset) at IN_transform, applied to the first set in the
// lit members (MP_LIT) and to the second, layer set in the layered members (MP_LAYERED).
#ifndef MP_LAYERED
#define MP_LAYERED 0
#endif
#ifndef MP_LIT
#define MP_LIT 0
#endif
#include "Common.glsl"
#include "Skinning.glsl"
#include "VolumeFog.glsl"
layout(location = 3) in vec3 inNormal;
layout(location = 8) in vec2 inTexCoord;
#if MP_LAYERED
layout(location = 9) in vec2 inTexCoord2;
#endif
out vec3 vWorld;
out vec3 vNormal;
out vec3 vEye;
out vec2 vTexCoord;
out vec2 vTexCoord2;
out vec4 vFog;

void main() {
  vec3 world = WorldPosition(SkinnedPosition(inPosition));
  vWorld = world;
  vNormal = WorldDirection(SkinnedNormal(inNormal));
  vEye = normalize(world - vc[7].xyz);
  vec4 t = vc[IN_transform];
  vTexCoord = inTexCoord;
  vTexCoord2 = vec2(0.0);
#if MP_LAYERED
  vTexCoord2 = inTexCoord2 * t.xy + t.zw;
#elif MP_LIT
  vTexCoord = inTexCoord * t.xy + t.zw;
#endif
  vFog = FogTerms(world);
  gl_Position = ClipPosition(world);
}
