// The texture's row read at the cosine between the normal and the direction to the eye,
// drifting with c28.x.
void main() {
  oPos = vec4(dot(v0, c[3]), dot(v0, c[4]), dot(v0, c[5]), dot(v0, c[6]));
  vec3 N = normalize(vec3(dot(v1.xyz, c[7].xyz), dot(v1.xyz, c[8].xyz), dot(v1.xyz, c[9].xyz)));
  vec3 P = vec3(dot(v0, c[11]), dot(v0, c[12]), dot(v0, c[13]));
  vec3 E = normalize(c[21].xyz - P);
  oT0.x = dot(E, N) + c[28].x;
  oT1 = vec4(0.0);
}
