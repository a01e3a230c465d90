// Quads in fractions of the target with a projective weight z: after the divide by w = z a corner lands at
// (2x - 1, 1 - 2y) whatever z is; z only weights the interpolation.
layout(location = 0) in vec3 inPosition;

vec4 InterfaceQuad3D(vec4 projection, float depth) {
  return vec4((inPosition.xy * projection.xy + projection.zw) * inPosition.z, depth, inPosition.z);
}
