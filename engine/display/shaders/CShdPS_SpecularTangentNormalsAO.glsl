//! class CShdPS_SpecularTangentNormalsAO
//! kind pixel
//! mask 0x7F
//! rows 0x300 0|1|3|7|15 0x10 0|0x20 0|0x40
//! input lights c4
//! input slots slots
//! input ambient c0
//! input diffuse s0
//! input normals s1
//! input specific s2
//! input overlay s3 needs 0x40
//! roles - 0 - 1
uniform sampler2D s0;
uniform sampler2D s1;
uniform sampler2D s2;
#if FEATURE_40
uniform sampler2D s3;
#endif
in vec3 vWorld;
in vec3 vEyeDirection;
in vec4 vTexCoord;
in vec3 vTangent;
in vec3 vBinormal;
in vec3 vNormal;
in vec4 vFog;

// Tangent-space normals; the specific map's alpha is the ambient occlusion, an overlay over the diffuse.
void main() {
  vec4 normals = texture(s1, vTexCoord.xy);
  float x = 2.0 * normals.a - 1.0, y = 2.0 * normals.g - 1.0;
  vec3 n = vec3(x, y, sqrt(max(0.0, 1.0 - x * x - y * y)));
  mat3 toTangent = transpose(mat3(normalize(vTangent), normalize(vBinormal), normalize(vNormal)));
  vec3 v = toTangent * normalize(vEyeDirection);
  vec3 light = vec3(0.0), shine = vec3(0.0);
#if LIGHT_SLOTS > 0
  for (int i = 0; i < LIGHT_SLOTS; ++i) {
    vec4 p = pc[IN_lights + 2 * i], c = pc[IN_lights + 2 * i + 1];
    vec3 l = toTangent * normalize(p.xyz - vWorld);
    vec3 h = normalize(l - v);
    light += 2.0 * clamp(dot(n, l), 0.0, 1.0) * c.rgb;
    vec3 s = pow(clamp(dot(n, h), 0.0, 1.0), 32.0) * c.rgb;
#if FEATURE_20
    if (i >= 2) s = vec3(0.0);
#endif
    shine += s;
  }
#endif
  vec4 diffuse = texture(s0, vTexCoord.xy);
  vec3 albedo = diffuse.rgb;
#if FEATURE_40
  vec4 overlay = texture(s3, vTexCoord.zw);
  albedo += overlay.a * (overlay.rgb - albedo);
#endif
  vec4 specific = texture(s2, vTexCoord.xy);
  vec3 color = albedo * (pc[IN_ambient].rgb * specific.a + light) + specific.rgb * shine;
  oC0 = vec4(mix(color, vFog.rgb, vFog.a), 0.0);
}
