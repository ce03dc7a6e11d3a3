// The rim-lit shell: the texture's u is how squarely the surface faces the eye (c21, object
// space), plus the offset in c28.x; the second coordinate set is 0.
void main() {
  oPos = vec4(dot(v0, c[3]), dot(v0, c[4]), dot(v0, c[5]), dot(v0, c[6]));
  vec3 n = vec3(dot(v1.xyz, c[7].xyz), dot(v1.xyz, c[8].xyz), dot(v1.xyz, c[9].xyz));
  n = n * rsq(dot(n, n));
  vec3 P = vec3(dot(v0, c[11]), dot(v0, c[12]), dot(v0, c[13]));
  vec3 v = c[21].xyz - P;
  v = v * rsq(dot(v, v));
  oT0 = vec4(dot(v, n) + c[28].x, 0.0, 0.0, 1.0);
  oT1 = vec4(0.0, 0.0, 0.0, 0.0);
}
