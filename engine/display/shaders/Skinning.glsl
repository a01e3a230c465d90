// Skinning: bone matrices of three registers each from the palette register on; rigid takes one bone,
// soft blends three weighted bones and the remainder.
#if SKINNING != 0
layout(location = 2) in vec4 inBlendIndices;
#if SKINNING == 1
layout(location = 1) in vec4 inBlendWeights;
#endif

vec3 BoneTransform(int bone, vec4 local) {
  int r = IN_palette + 3 * bone;
  return vec3(dot(local, vc[r]), dot(local, vc[r + 1]), dot(local, vc[r + 2]));
}
#endif

vec4 SkinnedPosition(vec3 position) {
  vec4 local = vec4(position, 1.0);
#if SKINNING == 2
  return vec4(BoneTransform(int(inBlendIndices.x), local), 1.0);
#elif SKINNING == 1
  float rest = 1.0 - inBlendWeights.x - inBlendWeights.y - inBlendWeights.z;
  vec3 p = BoneTransform(int(inBlendIndices.x), local) * inBlendWeights.x +
           BoneTransform(int(inBlendIndices.y), local) * inBlendWeights.y +
           BoneTransform(int(inBlendIndices.z), local) * inBlendWeights.z +
           BoneTransform(int(inBlendIndices.w), local) * rest;
  return vec4(p, 1.0);
#else
  return local;
#endif
}

vec3 SkinnedNormal(vec3 normal) {
#if SKINNING == 2
  return BoneTransform(int(inBlendIndices.x), vec4(normal, 0.0));
#elif SKINNING == 1
  return BoneTransform(int(inBlendIndices.x), vec4(normal, 0.0)) * inBlendWeights.x +
         BoneTransform(int(inBlendIndices.y), vec4(normal, 0.0)) * inBlendWeights.y +
         BoneTransform(int(inBlendIndices.z), vec4(normal, 0.0)) * inBlendWeights.z +
         BoneTransform(int(inBlendIndices.w), vec4(normal, 0.0)) *
             (1.0 - inBlendWeights.x - inBlendWeights.y - inBlendWeights.z);
#else
  return normal;
#endif
}
