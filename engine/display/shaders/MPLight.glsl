// The MP family's lighting over its two light slots at pc[IN_lights]: per slot (position, 1 / range^2)
// and colour. Each slot's attenuation, diffuse share and specular power.
in vec3 vWorld;
in vec3 vNormal;
in vec3 vEye;
in vec2 vTexCoord;
in vec2 vTexCoord2;
in vec4 vFog;

struct MPLighting {
  vec3 diffuse;   // 2 x sum of a C sat(N.L)
  vec3 specular;  // sum of sat(N.H)^e a C
  float power;    // sum of sat(N.H)^e
};

MPLighting MPLight(vec3 n, float exponent) {
  MPLighting r;
  r.diffuse = vec3(0.0);
  r.specular = vec3(0.0);
  r.power = 0.0;
#if IN_lights >= 0
  for (int i = 0; i < 2; ++i) {
    vec4 p = pc[IN_lights + 2 * i], c = pc[IN_lights + 2 * i + 1];
    vec3 d = p.xyz - vWorld;
    float a = clamp(2.0 * max(0.0, 1.0 - dot(d, d) * p.w), 0.0, 1.0);
    vec3 l = normalize(d);
    vec3 h = normalize(l - vEye);
    float s = pow(clamp(dot(n, h), 0.0, 1.0), exponent);
    r.diffuse += 2.0 * a * c.rgb * clamp(dot(n, l), 0.0, 1.0);
    r.specular += s * a * c.rgb;
    r.power += s;
  }
#endif
  return r;
}

vec3 MPAmbient(vec3 n) {
#if IN_colors >= 0
  return pc[IN_colors + 1].rgb + (0.5 * n.y + 0.5) * (pc[IN_colors].rgb - pc[IN_colors + 1].rgb);
#else
  return vec3(0.0);
#endif
}

vec4 MPFog(vec3 color, float alpha) { return vec4(mix(color, vFog.rgb, vFog.a), alpha); }

#ifdef IN_specular
// The specular members' colour: the albedo under the lights and the ambient colours, plus the specular
// light times the specular colour at pc[IN_specular] (its exponent in w) and the specular map's value;
// fogged, with the alpha plus the lights' power.
vec4 MPSpecularColor(vec3 albedo, float alpha, float specularMap) {
  vec3 n = normalize(vNormal);
  vec4 k = pc[IN_specular];
  MPLighting l = MPLight(n, k.w);
  vec3 s = l.specular * k.rgb * specularMap;
  return MPFog(albedo * (l.diffuse + MPAmbient(n)) + s, alpha + l.power);
}
#endif
