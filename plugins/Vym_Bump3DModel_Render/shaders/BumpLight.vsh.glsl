// The light and the half vector carried into the tangent space of each vertex, for the pixel
// program's per-pixel lookup; the second tangent register is declared but the basis is rebuilt
// from the first and the normal.
vec3 byWorld(vec3 v) { return vec3(dot(v, c[11].xyz), dot(v, c[12].xyz), dot(v, c[13].xyz)); }
void main() {
  vec4 p = vec4(v0.xyz, 1.0);
  oPos = vec4(dot(p, c[3]), dot(p, c[4]), dot(p, c[5]), dot(p, c[6]));
  vec3 T = byWorld(v3.xyz);
  vec3 N = byWorld(v1.xyz);
  vec3 B = cross(T, N);
  vec3 V = normalize(vec3(dot(p, c[11]), dot(p, c[12]), dot(p, c[13])) - c[21].xyz);
  vec3 L = -c[15].xyz;
  vec3 Lt = vec3(dot(T, L), dot(B, L), dot(N, L));
  vec3 Et = vec3(dot(T, -V), dot(B, -V), dot(N, -V));
  oT0 = vec4(v2.xy, 0.0, 1.0);
  oT1 = vec4(Lt, 1.0);
  oT2 = vec4(normalize(Lt + Et), 1.0);
  oT3 = vec4(v2.xy, 0.0, 1.0);
}
