// A ray from the eye through each grid vertex, tilted by c60/c61, its height stretched by
// c60.z and turned about the vertical axis by c62/c63; its normalised horizontal direction
// times c60.w gives the texture coordinates on the sky dome.
void main() {
  oPos = vec4(dot(v0, c[3]), dot(v0, c[4]), dot(v0, c[5]), dot(v0, c[6]));
  vec3 r2 = vec3(v0.x, v0.y * c[60].x + c[60].y, v0.y * c[61].x + c[61].y);
  vec3 r3 = vec3(dot(r2, c[62].xyz), r2.y * c[60].z, dot(r2, c[63].xyz));
  oT0 = vec4(vec2(r3.x, r3.z) * rsq(dot(r3, r3)) * c[60].w, 0.0, 1.0);
  oD0 = c[25];
}
