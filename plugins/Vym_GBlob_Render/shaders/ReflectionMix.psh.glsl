// The two stages mixed by the diffuse colour, then tinted by it.
void main() {
  r0 = (v0 * t0 + (1.0 - v0) * t1) * v0;
}
