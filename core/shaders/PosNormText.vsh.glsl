// Directional light without clamping: layers rely on values below 0 and above 1.
void main() {
  oPos = vec4(dot(v0, c[3]), dot(v0, c[4]), dot(v0, c[5]), dot(v0, c[6]));
  oD0 = dot(v1.xyz, c[15].xyz) * c[25];
  oT0 = v2;
}
