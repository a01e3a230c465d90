//! class CShdVS_Ghostly
//! kind vertex
//! mask 0x1F
//! rows 0x300 0|1|2 0|4 0|8 0|0x10
//! input wave c11
//! input layers c12
//! input tint c14
//! input depth c16
//! input fogvolume c17 needs 8
//! input palette c20 needs 3
//! roles 5 - 4 -
#include "Common.glsl"
#include "Skinning.glsl"
#include "MtlPacked.glsl"
out vec4 vLayers;
out vec2 vVelvetDepth;
out vec2 vDepthRow;
out vec3 vNormal;
out vec3 vToEye;
out vec4 vTint;

// Screen-based layer coordinates, a depth value from the object's origin and the gradient rows.
void main() {
  vec3 world = WorldPosition(SkinnedPosition(inPosition));
  vec4 clip = ClipPosition(world);
  gl_Position = clip;
  vNormal = WorldDirection(MtlUnpack(inPackedNormal));
  vToEye = vc[7].xyz - world;
  vec4 depth = vc[IN_depth];
  vec4 a = vc[IN_layers], b = vc[IN_layers + 1];
  vec2 xy = clip.xy;
  vec2 baseA = xy + depth.z * (xy / clip.w - xy);
  vec2 baseB = xy + depth.w * (xy / clip.w - xy);
  vLayers = vec4(baseA * a.xy + a.zw, baseB * b.xy + b.zw);
  vec3 origin = vec3(vc[0].w, vc[1].w, vc[2].w);
  float z = clamp((length(world - vc[7].xyz) - length(origin - vc[7].xyz)) * depth.x + 0.5, 0.0, 1.0);
  vec4 wave = vc[IN_wave];
  vec4 tint = vc[IN_tint];
  vVelvetDepth = vec2(z * wave.x + wave.y, z * wave.z + wave.w);
  vDepthRow = vec2(z * tint.x, z);
  vTint = tint;
}
