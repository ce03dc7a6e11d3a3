// The picture of stage 0 darkened by the brightness of the line mask of stage 1.
void main() {
  r0 = t0 * dot(t1.rgb, vec3(0.3, 0.59, 0.11));
}
