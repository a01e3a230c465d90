//! class CShdPS_Ghostly
//! kind pixel
//! mask 0x60
//! rows 0x300 0 0|0x20 0|0x40
//! input colors3 c0
//! input slots slots
//! input layera s0
//! input depthgradient s1
//! input velvetgradient s2
//! input layerb s3 needs 0x40
//! roles - - - 1
uniform sampler2D s0;
uniform sampler2D s1;
uniform sampler2D s2;
#if FEATURE_40
uniform sampler2D s3;
#endif
in vec4 vLayers;
in vec2 vVelvetDepth;
in vec2 vDepthRow;
in vec3 vNormal;
in vec3 vToEye;
in vec4 vTint;

// Unlit: layers, a depth gradient and a velvet rim, each tinted by its colour and strength.
void main() {
  vec4 velvet = texture(s2, vec2(1.0 - clamp(dot(normalize(vNormal), normalize(vToEye)), 0.0, 1.0), vVelvetDepth.x));
  vec3 rim = velvet.rgb * velvet.a * vTint.z;
  vec4 a = texture(s0, vLayers.xy);
  vec3 layers = a.rgb * a.a;
  float alpha = a.a;
#if FEATURE_40
  vec4 b = texture(s3, vLayers.zw);
  layers += b.rgb * b.a;
  alpha += b.a;
#endif
  layers *= vTint.y;
  alpha *= vTint.y;
  vec4 depth = texture(s1, vec2(vDepthRow.x, vVelvetDepth.y)) * pc[IN_colors3];
  depth.rgb *= depth.a;
  vec4 layer = pc[IN_colors3 + 1], rimColor = pc[IN_colors3 + 2];
  oC0 = vec4(layers * layer.rgb + depth.rgb + rim * rimColor.rgb, alpha * layer.a + depth.a);
}
