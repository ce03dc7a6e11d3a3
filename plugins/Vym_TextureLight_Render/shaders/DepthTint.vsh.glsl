// A textured strip tinted by its depth: the colour c25 scaled by the object-space z times c60.x.
void main() {
  oPos = vec4(dot(v0, c[3]), dot(v0, c[4]), dot(v0, c[5]), dot(v0, c[6]));
  oD0 = c[25] * (v0.z * c[60].x);
  oT0 = v2;
}
