// A colour from the vertex program, fogged.
in vec4 vColor;
in vec4 vFog;

void main() { oC0 = vec4(mix(vColor.rgb, vFog.rgb, vFog.a), vColor.a); }
