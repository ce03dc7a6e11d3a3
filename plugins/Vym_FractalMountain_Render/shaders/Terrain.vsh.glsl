// The terrain: position by the transform rows; lit by the light in c15 without clamping the
// facing, faded by the clip depth between c60.x - 1 / c60.y and c60.x, and tinted by c25.
void main() {
  oPos = vec4(dot(v0, c[3]), dot(v0, c[4]), dot(v0, c[5]), dot(v0, c[6]));
  float d = clamp((c[60].x - oPos.z) * c[60].y, c[60].w, c[60].z);
  oD0 = dot(v1.xyz, c[15].xyz) * d * c[25];
  oT0 = v2;
}
