// The translucent material's pixel program: MTL_MODEL 0 reflects the cube and refracts the background,
// 1 takes the cube for both, 2 the background for both; MTL_TANGENT reads tangent-space normals.
#include "MtlLightSlots.glsl"
uniform sampler2D s0;
uniform sampler2D s1;
uniform sampler2D s2;
#if MTL_MODEL != 1
uniform sampler2D s3;
#endif
#if MTL_MODEL != 2
uniform samplerCube s4;
#endif
in vec3 vWorld;
in vec2 vTexCoord;
in vec4 vFog;
in vec3 vView;
in vec3 vFrame0;
in vec3 vFrame1;
in vec3 vFrame2;

#if MTL_MODEL != 1
// The background at a world point through the environment projection (rows of a row-vector matrix).
vec3 Background(vec3 p) {
  vec4 q = p.x * pc[IN_projection] + p.y * pc[IN_projection + 1] + p.z * pc[IN_projection + 2] +
           pc[IN_projection + 3];
  return textureProj(s3, q).rgb;
}
#endif

void main() {
  vec4 diffuse = texture(s0, vTexCoord);
  vec4 normals = texture(s1, vTexCoord);
  vec4 specific = texture(s2, vTexCoord);
#if MTL_TANGENT
  float x = 2.0 * normals.a - 1.0, y = 2.0 * normals.g - 1.0;
  vec3 n = x * vFrame0 + y * vFrame1 + sqrt(max(0.0, 1.0 - x * x - y * y)) * vFrame2;
#else
  vec3 o = normalize(2.0 * normals.rgb - 1.0);
  vec3 n = vec3(dot(o, vFrame0), dot(o, vFrame1), dot(o, vFrame2));
#endif
  vec3 v = normalize(vView);
  vec3 light, shine;
  MtlSlotSums(vWorld, n, v, light, shine);
  vec3 specularColor = pc[IN_specular].rgb;
  vec3 highlight = specularColor * clamp(shine * specularColor, 0.0, 1.0);
  float vn = dot(v, n);
  float t = clamp(abs(vn) * specific.b * pc[IN_translucency].x, 0.0, 1.0);
  vec3 base = (1.0 - t) * diffuse.rgb * 2.0 * light + specific.a * diffuse.rgb + pc[IN_glow].rgb + highlight;
  vec4 fr = pc[IN_fresnel];
  float f = clamp(fr.x + fr.y * pow(1.0 - abs(vn), fr.z), 0.0, 1.0);
  vec3 r = v - 2.0 * vn * n;
  float eta = pc[IN_inverseindex].x;
  float k = 1.0 - eta * eta * (1.0 - vn * vn);
  vec3 q = k >= 0.0 ? eta * v - (eta * vn + sqrt(k)) * n : vec3(0.0);
#if MTL_MODEL == 2
  vec3 reflected = Background(vWorld + pc[IN_reflection].x * r);
#else
  vec3 reflected = texture(s4, r).rgb;
#endif
#if MTL_MODEL == 1
  vec3 refracted = texture(s4, q).rgb;
#else
  vec3 refracted = Background(vWorld + pc[IN_refraction].x * q);
#endif
  vec3 color = clamp(base + specific.g * f * reflected + t * (1.0 - f) * refracted, 0.0, 1.0);
  oC0 = vec4(mix(color, vFog.rgb, vFog.a), diffuse.a);
}
