//! class CShdPS_WaterSpecularNormalReflection
//! kind pixel
//! mask 0x60
//! rows 0x300 0 0|0x20 0|0x40
//! input depthterms c0
//! input watercolors c1
//! input specular c4
//! input ripples c5
//! input environment c7
//! input fresnel c8
//! input foam c9
//! input sun c10
//! input ambient c12
//! input ripplemap s0
//! input foammap s1
//! input cube s2
//! input reflection s3
//! input depthshore s4
//! input behind s5
//! input nocube c13
//! roles - - - -
uniform sampler2D s0;
uniform sampler2D s1;
uniform samplerCube s2;
uniform sampler2D s3;
uniform sampler2D s4;
uniform sampler2D s5;
in vec2 vSurface;
in vec4 vNormalHeight;
in vec3 vEye;
in vec4 vReflection;
in vec4 vScreen;
in vec4 vRipple01;
in vec4 vRipple23;
in vec4 vLightMap;
in vec4 vFog;

void main() {
  vec4 amplitudes = pc[IN_ripples];
  vec4 n = amplitudes.x * texture(s0, vRipple01.xy) + amplitudes.y * texture(s0, vRipple01.zw) +
           amplitudes.z * texture(s0, vRipple23.xy) + amplitudes.w * texture(s0, vRipple23.zw) +
           pc[IN_ripples + 1];
  // The ripple map's blue channel points up.
  vec3 m = normalize(n.rbg);
  float q = n.a * abs(n.a);
  vec4 env = pc[IN_environment];

  vec4 bent = textureProj(s5, vec3(vScreen.xy + m.xz * env.w, vScreen.w));
  vec4 straight = textureProj(s5, vScreen.xyw);
  vec3 behind = mix(straight.rgb, bent.rgb, bent.a);

  vec4 planar = textureProj(s3, vec3(vReflection.xy + bent.a * m.xz * env.z, vReflection.w));
  vec3 b = normalize(vNormalHeight.xyz) + m;
  vec3 nr = normalize(vec3(b.x, b.y * env.y, b.z));
  vec3 e = normalize(vEye);
  vec3 r = e - 2.0 * dot(e, nr) * nr;
  // Without an environment cube (nocube 1) only the planar reflection reflects, by its own coverage: where
  // it is clear the water keeps its own colour instead of mirroring black.
  float nocube = pc[IN_nocube].x;
  vec3 reflected = mix(texture(s2, r).rgb * env.x, planar.rgb, max(planar.a, nocube));

  vec4 f = pc[IN_fresnel];
  float fresnel = clamp(f.x + f.y * pow(1.0 - clamp(-dot(e, nr), 0.0, 1.0), f.z), 0.0, 1.0);
  fresnel *= mix(1.0, planar.a, nocube);

  vec2 k = clamp((vNormalHeight.w - pc[IN_depthterms].z) * pc[IN_depthterms].xy, -1.0, 1.0);
  vec4 shoreMap = texture(s4, vSurface);
  float depth = clamp(shoreMap.r * (1.0 + k.x), 0.0, 1.0);
  float shore = clamp(shoreMap.g * (1.0 + k.y), 0.0, 1.0);

  vec3 sunColor = pc[IN_sun].rgb;
  vec3 light = clamp(sunColor + pc[IN_ambient].rgb, 0.0, 1.0);
  vec4 water = clamp(mix(pc[IN_watercolors], pc[IN_watercolors + 1], depth) * vec4(light, 1.0), 0.0, 1.0);
  vec3 color = mix(mix(water.rgb, behind, water.a), reflected, fresnel);

  vec4 spec = pc[IN_specular];
  vec3 halfway = normalize(pc[IN_sun + 1].xyz - e);
  vec3 ns = normalize(vec3(b.x, b.y * spec.z, b.z));
  float highlight = clamp(pow(clamp(dot(ns, halfway), 0.0, 1.0), spec.y), 0.0, 1.0);
  color = clamp(color + spec.x * highlight * sunColor, 0.0, 1.0);

  vec4 scales = pc[IN_foam];
  float a = texture(s1, vRipple23.xy * scales.xy).r;
  float c = texture(s1, vRipple23.zw * scales.zw).r;
  float ab = a * c;
  float foam = clamp(max(q, shore) * 2.0 * ab * ab * ab, 0.0, 1.0);
  color = mix(color, pc[IN_watercolors + 2].rgb * light, foam);

  oC0 = vec4(mix(vFog.rgb, color, vFog.a), 1.0);
}
