//! class CShdVS_PGRFinal
//! kind vertex
//! mask 0x3c
//! rows 0x300 0|16 0|8 0|4
//! input fogvolume c11 needs 8
//! input transforms c11 shift 8 3
//! input grid c14 shift 8 3
//! input spare0 -
//! input spare1 -
//! input spare2 -
//! input spare3 -
//! roles - - 0 -
// A terrain patch from the shared grid (vertex numbers) and its height stream: the column and row from
// the number, x and z through the world transform's first and third rows, y from the height sample in
// steps of the height range / 32767. The atlas and both light maps map (column, row) through their
// transforms.
#include "Common.glsl"
layout(location = 8) in vec2 inHeight;
layout(location = 12) in float inGridIndex;

#include "VolumeFog.glsl"
out vec3 vWorld;
out vec3 vEye;
out vec2 vAtlas;
out vec4 vLightMap;
out vec4 vFog;

void main() {
  vec4 g = vc[IN_grid];
  float column = floor(mod(inGridIndex, g.w));
  float row = floor(inGridIndex / g.w);
  vec3 local = vec3(column * g.x, row * g.z, 1.0);
  // The sample is a normalised 16-bit value; a quarter step absorbs either rounding of the normalisation.
  float steps = floor(inHeight.x * 32767.0 + 0.25);
  vec3 world = vec3(dot(local, vc[0].xzw), steps * g.y / 32767.0, dot(local, vc[2].xzw));
  vec4 w = vec4(world, 1.0);
  gl_Position = vec4(dot(w, vc[3]), dot(w, vc[4]), dot(w, vc[5]), dot(w, vc[6]));
  // Distance fog along the view depth, lowered by the height fog; 1 where there is none.
  vec4 f = vc[8];
  float distance = clamp(dot(w, vc[10]) * f.x + f.y, 0.0, 1.0);
  float height = clamp((world.y * f.z + f.w) * (1.0 - distance), 0.0, 1.0);
  float clear = clamp(distance - height, 0.0, 1.0);
  float volume = VolumeFogAmount(world);
  vFog = vec4(volume > 0.0 ? VolumeFogColor() : vc[9].rgb, max(1.0 - clear, volume));
  vEye = normalize(world - vc[7].xyz);
  vWorld = world;
  vec2 cr = vec2(column, row);
  vec4 a = vc[IN_transforms], la = vc[IN_transforms + 1], lb = vc[IN_transforms + 2];
  vAtlas = cr * a.xy + a.zw;
  vLightMap = vec4(cr * la.xy + la.zw, cr * lb.xy + lb.zw);
}
