// Sphere-map coordinates from the reflected eye vector; c64 holds the layer's scale and offset.
void main() {
  vec3 P = vec3(dot(v0, c[11]), dot(v0, c[12]), dot(v0, c[13]));
  vec3 N = vec3(dot(v1.xyz, c[11].xyz), dot(v1.xyz, c[12].xyz), dot(v1.xyz, c[13].xyz));
  vec3 E = c[21].xyz - P;
  E = E * rsq(dot(E, E));
  vec3 R = 2.0 * dot(N, E) * N - E;
  float k = rsq(c[64].y * (1.0 - R.z));
  vec3 T = R * k * c[64].x + c[64].y;
  oPos = vec4(dot(v0, c[3]), dot(v0, c[4]), dot(v0, c[5]), dot(v0, c[6]));
  oD0 = dot(v1.xyz, c[15].xyz) * c[25];
  oT0 = vec4(T.x * c[64].z, T.y * c[64].z, c[64].z, c[64].z);
}
