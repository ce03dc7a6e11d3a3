// The mean of the four copies, in pairs first.
void main() {
  r0 = ((t0 + t1) * 0.5 + (t2 + t3) * 0.5) * 0.5;
}
