// Ambient plus diffuse colour and a specular term from a point light given in view space, with
// the attenuation factors of c63 and the exponent c64.w.
void main() {
  oPos = vec4(dot(v0, c[3]), dot(v0, c[4]), dot(v0, c[5]), dot(v0, c[6]));
  oT0 = v2;
  vec3 Q = vec3(dot(v0, c[30]), dot(v0, c[31]), dot(v0, c[32]));
  vec3 N = normalize(vec3(dot(v1.xyz, c[7].xyz), dot(v1.xyz, c[8].xyz), dot(v1.xyz, c[9].xyz)));
  vec3 V = normalize(-Q);
  vec3 D = c[16].xyz - Q;
  float d = length(D);
  float factor = rcp(dot(vec3(1.0, d, d * d), c[63].xyz));
  vec3 L = D / d;
  vec3 H = normalize(V + L);
  float nl = dot(N, L);
  float nh = dot(N, H);
  float diffuse = max(nl, 0.0) * factor;
  float specular = (nl > 0.0 && nh > 0.0) ? pow(nh, c[64].w) * factor : 0.0;
  oD0 = c[60] + c[61] * diffuse;
  oD1 = c[62] * specular;
}
