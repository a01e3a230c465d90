//! class CShdPS_BlurCopy
//! kind pixel
//! mask 0x60
//! rows 0x300 0|0x40 0|0x20
//! input result s0
//! input mask s1 needs 0x40
//! input weight c0
//! roles - - - -
uniform sampler2D s0;
#if FEATURE_40
uniform sampler2D s1;
#endif
in vec2 vTexCoord;
in vec2 vQuadCoord;

void main() {
  float alpha = pc[IN_weight].x;
#if FEATURE_40
  alpha *= texture(s1, vQuadCoord).a;
#endif
  oC0 = vec4(texture(s0, vTexCoord).rgb, alpha);
}
