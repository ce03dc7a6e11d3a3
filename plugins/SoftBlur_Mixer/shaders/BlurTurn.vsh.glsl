// The picture and three copies turned and zoomed about the centre by M, M^2 and M^3, M being the
// 2 x 3 rows c60 and c61.
vec3 Turn(vec3 d) {
  return vec3(dot(c[60].xyz, d), dot(c[61].xyz, d), d.z);
}

void main() {
  vec3 d1 = Turn(v1.xyz - c[2].xyz);
  vec3 d2 = Turn(d1);
  vec3 d3 = Turn(d2);
  oPos = v0;
  oD0 = c[25];
  oT0 = v1;
  oT1 = vec4(d1.xy + c[2].xy, 0.0, 1.0);
  oT2 = vec4(d2.xy + c[2].xy, 0.0, 1.0);
  oT3 = vec4(d3.xy + c[2].xy, 0.0, 1.0);
}
