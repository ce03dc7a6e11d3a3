// The scan-line pass: the picture and the line mask share the quad's coordinates.
void main() {
  oPos = vec4(dot(v0, c[3]), dot(v0, c[4]), dot(v0, c[5]), dot(v0, c[6]));
  oT0 = v1;
  oT1 = v1;
}
