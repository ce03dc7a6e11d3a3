// The bright parts: (luminance + c2) x c3, clamped, so that luminance 0.49 and below is black.
void main() {
  float luminance = dot(t0.rgb, vec3(0.3, 0.59, 0.11));
  r0 = clamp((vec4(luminance) + c[2]) * c[3], 0.0, 1.0);
}
