//! class CShdPS_Perturpation
//! kind pixel
//! mask 0x20
//! rows 0x200 0|0x20
//! rows 0x300 0|0x20
//! input pixelsize c0
//! input screen s0
//! input perturbation s1
//! roles - - - -
uniform sampler2D s0;
uniform sampler2D s1;
in vec2 vTexCoord;
in vec4 vClip;

void main() {
  // The red and green channels are signed offsets of up to eight pixels; the screen coordinates point at
  // pixel centres of the copy.
  vec2 ndc = vClip.xy / vClip.w;
  vec2 screen = vec2(0.5 * ndc.x + 0.5, 0.5 - 0.5 * ndc.y) + 0.5 * pc[IN_pixelsize].xy;
  vec2 offset = floor(texture(s1, vTexCoord).rg * 255.0 + 0.5) / 127.5 - 1.0;
  oC0 = texture(s0, screen + offset * 8.0 * pc[IN_pixelsize].xy);
}
