// The lit shader's layout without the light: one colour.
void main() {
  oPos = vec4(dot(v0, c[3]), dot(v0, c[4]), dot(v0, c[5]), dot(v0, c[6]));
  oD0 = c[25];
  oT0 = v2;
}
