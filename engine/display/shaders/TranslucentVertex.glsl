// The translucent material's vertex program; MTL_TANGENT picks the tangent-normal form.
#include "Common.glsl"
#include "Skinning.glsl"
#include "VolumeFog.glsl"
#include "MtlPacked.glsl"
out vec3 vWorld;
out vec2 vTexCoord;
out vec4 vFog;
out vec3 vView;
out vec3 vFrame0;
out vec3 vFrame1;
out vec3 vFrame2;

void main() {
  vec3 world = WorldPosition(SkinnedPosition(inPosition));
  vWorld = world;
  vTexCoord = inTexCoord0 * 0.5 + 0.5;
  vFog = FogTerms(world);
  // The eye direction for a perspective view, the forward axis for an orthographic one.
  vec3 e = normalize(world - vc[7].xyz);
  vec4 f = vc[IN_view];
  vView = e + f.w * (f.xyz - e);
#if MTL_TANGENT
  vFrame0 = WorldDirection(MtlUnpack(inPackedTangent));
  vFrame1 = WorldDirection(MtlUnpack(inPackedBinormal));
  vFrame2 = WorldDirection(MtlUnpack(inPackedNormal));
#else
  vFrame0 = vc[0].xyz;
  vFrame1 = vc[1].xyz;
  vFrame2 = vc[2].xyz;
#endif
  gl_Position = ClipPosition(world);
}
