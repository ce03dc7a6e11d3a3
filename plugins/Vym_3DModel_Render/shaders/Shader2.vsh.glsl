// The texture as a lighting table: u by the diffuse term, v by the half-angle term.
void main() {
  oPos = vec4(dot(v0, c[3]), dot(v0, c[4]), dot(v0, c[5]), dot(v0, c[6]));
  vec3 N = normalize(vec3(dot(v1.xyz, c[7].xyz), dot(v1.xyz, c[8].xyz), dot(v1.xyz, c[9].xyz)));
  vec3 P = vec3(dot(v0, c[11]), dot(v0, c[12]), dot(v0, c[13]));
  vec3 E = normalize(c[22].xyz - P);
  vec3 H = normalize(E + c[15].xyz);
  oT0.x = dot(N, c[15].xyz);
  oT0.y = dot(H, N);
}
