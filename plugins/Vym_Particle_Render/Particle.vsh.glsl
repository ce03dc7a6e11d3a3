// Particle point sprites: position by the transform rows, the point size shrinking with the
// distance (register 1 over clip z), the vertex colour as it is.
void main() {
  oPos = vec4(dot(v0, c[3]), dot(v0, c[4]), dot(v0, c[5]), dot(v0, c[6]));
  oPts = v1.x * rcp(oPos.z);
  oD0 = v2;
}
