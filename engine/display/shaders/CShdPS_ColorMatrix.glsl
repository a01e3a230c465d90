//! class CShdPS_ColorMatrix
//! kind pixel
//! mask 0x60
//! rows 0x300 0|0x40 0|0x20
//! input source s0
//! input desaturation c0
//! input contrast c1
//! input offset c2
//! input weight c3
//! input modulation0 s1 needs 0x40
//! input modulation1 s2 needs 0x40
//! input modulation2 s3 needs 0x40
//! roles - - - -
uniform sampler2D s0;
#if FEATURE_40
uniform sampler2D s1;
uniform sampler2D s2;
uniform sampler2D s3;
#endif
in vec2 vTexCoord;
in vec2 vTile0;
in vec2 vTile1;
in vec2 vTile2;

void main() {
  vec4 s = texture(s0, vTexCoord);
  vec4 contrast = pc[IN_contrast];
  vec4 offset = pc[IN_offset];
  vec3 desaturation = pc[IN_desaturation].rgb;
#if FEATURE_40
  // The mean of the three textures scales contrast (red), offset (green) and desaturation (blue).
  vec4 n = (texture(s1, vTile0) + texture(s2, vTile1) + texture(s3, vTile2)) / 3.0;
  contrast *= n.r;
  offset *= n.g;
  desaturation *= n.b;
#endif
  vec4 r = s + (s - 0.5) * contrast + offset;
  float grey = (r.r + r.g + r.b) / 3.0;
  r.rgb += desaturation * (grey - r.rgb);
  oC0 = vec4(s.rgb + pc[IN_weight].x * (r.rgb - s.rgb), r.a);
}
