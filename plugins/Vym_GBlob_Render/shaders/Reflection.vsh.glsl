// Two reflection vectors of the eye direction (eye in c22): about the normal, and about the
// normal scaled component-wise by c26.
void main() {
  vec3 n = v1.xyz * rsq(dot(v1.xyz, v1.xyz));
  vec3 v = c[22].xyz - v0.xyz;
  v = v * rsq(dot(v, v));
  oT0 = vec4(-dot(v, n) * n - v, 1.0);
  vec3 m = n * c[26].xyz;
  oT1 = vec4(-dot(m, v) * m - v, 1.0);
  oPos = vec4(dot(v0, c[3]), dot(v0, c[4]), dot(v0, c[5]), dot(v0, c[6]));
  oD0 = c[25];
}
