//! class CShdPS_TransparentDiffuseMonoColor
//! kind pixel
//! mask 0x60
//! rows 0x300 0|0x20 0|0x40
//! input material c0
//! input diffuse s0
//! roles - - - -
uniform sampler2D s0;
in vec3 vNormal;
in vec3 vToEye;
in vec2 vTexCoord;

// Surfaces seen edge-on fade out; with feature 0x40 ("Add") the fade goes into the colour.
void main() {
  vec4 k = pc[IN_material];
  vec4 t = texture(s0, vTexCoord);
  float f = clamp(1.5 * clamp(dot(normalize(vNormal), normalize(vToEye)), 0.0, 1.0), 0.0, 1.0);
#if FEATURE_40
  oC0 = vec4(t.rgb * f * t.a * k.a * k.rgb, 0.0);
#else
  oC0 = vec4(t.rgb * k.rgb, f * t.a * k.a);
#endif
}
