// The bake of a patch into its rectangle of the scratch target: the grid vertex's column and row from its
// number, the rectangle's clip position, the layer mask's and the four layers' coordinates.
layout(location = 12) in float inGridIndex;
out vec2 vMask;
out vec4 vLayer01;
out vec4 vLayer23;

vec2 BakeLayerCoordinates(float column, float row, int k) {
  vec4 l = vc[IN_placement + k];
  vec4 m = vc[IN_rotation + k];
  float x = column * l.x + l.z, y = row * l.y + l.w;
  return vec2(x * m.x + y * m.z, x * m.y + y * m.w);
}

void BakeGridVertex() {
  vec4 g = vc[IN_grid];
  float column = floor(mod(inGridIndex, g.w));
  float row = floor(inGridIndex / g.w);
  vec4 p = vc[IN_rect];
  gl_Position = vec4(column * p.z + p.x, row * p.w + p.y, 0.00001, 1.0);
  vec4 m = vc[IN_mask];
  vMask = vec2(column * m.x + m.z, row * m.y + m.w);
  vLayer01 = vec4(BakeLayerCoordinates(column, row, 0), BakeLayerCoordinates(column, row, 1));
  vLayer23 = vec4(BakeLayerCoordinates(column, row, 2), BakeLayerCoordinates(column, row, 3));
}
