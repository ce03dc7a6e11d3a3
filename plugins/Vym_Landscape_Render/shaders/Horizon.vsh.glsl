// A ray from the eye through each grid vertex, turned by c60/c61 and rolled by c62/c63, meets
// the ground or the ceiling at height +-c60.z; where it meets them gives the texture
// coordinates, scrolled by c61.z. The colour fades with the ray's height towards the horizon.
void main() {
  oPos = vec4(dot(v0, c[3]), dot(v0, c[4]), dot(v0, c[5]), dot(v0, c[6]));
  vec3 r2 = vec3(v0.x * c[60].x + c[60].y, v0.y, v0.x * c[61].x + c[61].y);
  vec3 r3 = vec3(dot(r2, c[62].xyz), dot(r2, c[63].xyz), r2.z);
  float k = c[60].z * (r3.y >= 0.0 ? 1.0 : -1.0) * rcp(r3.y);
  oT0 = vec4(r3.x * k, r3.z * k + c[61].z, 0.0, 1.0);
  oD0 = c[25] * (r3.y * r3.y * c[60].w);
}
