// Four copies of the picture, each shifted by its own offset.
void main() {
  oPos = v0;
  oD0 = c[25];
  oT0 = v1 + c[60];
  oT1 = v1 + c[61];
  oT2 = v1 + c[62];
  oT3 = v1 + c[63];
}
