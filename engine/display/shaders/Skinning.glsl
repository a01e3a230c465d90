// Skinning: bone matrices of three registers each from the palette register on; rigid takes one bone,
// soft blends three weighted bones and the remainder. Weights and indices arrive as D3DCOLOR, so vertex
// bytes 0-3 read as .zyxw and an index comes back as its byte over 255; an index past the registers
// takes the last bone that fits.
#if SKINNING != 0
layout(location = 2) in vec4 inBlendIndices;
#if SKINNING == 1
layout(location = 1) in vec4 inBlendWeights;
#endif

vec3 BoneTransform(float index, vec4 local) {
  int bone = min(int(index * 255.0 + 0.5), (256 - IN_palette) / 3 - 1);
  int r = IN_palette + 3 * bone;
  return vec3(dot(local, vc[r]), dot(local, vc[r + 1]), dot(local, vc[r + 2]));
}
#endif

vec4 SkinnedPosition(vec3 position) {
  vec4 local = vec4(position, 1.0);
#if SKINNING == 2
  return vec4(BoneTransform(inBlendIndices.z, local), 1.0);
#elif SKINNING == 1
  vec4 i = inBlendIndices.zyxw;
  vec4 w = inBlendWeights.zyxw;
  float rest = 1.0 - w.x - w.y - w.z;
  vec3 p = BoneTransform(i.x, local) * w.x + BoneTransform(i.y, local) * w.y + BoneTransform(i.z, local) * w.z +
           BoneTransform(i.w, local) * rest;
  return vec4(p, 1.0);
#else
  return local;
#endif
}

vec3 SkinnedNormal(vec3 normal) {
  vec4 n = vec4(normal, 0.0);
#if SKINNING == 2
  return BoneTransform(inBlendIndices.z, n);
#elif SKINNING == 1
  vec4 i = inBlendIndices.zyxw;
  vec4 w = inBlendWeights.zyxw;
  return BoneTransform(i.x, n) * w.x + BoneTransform(i.y, n) * w.y + BoneTransform(i.z, n) * w.z +
         BoneTransform(i.w, n) * (1.0 - w.x - w.y - w.z);
#else
  return normal;
#endif
}
