// Per-pixel lighting from the bump map: the lookup texture read at (n . L, n . H) gives the
// specular power in its colour and the diffuse term in its alpha; the diffuse term weights the
// texture. The product with c2 stays within -1..1, the range of the pixel pipelines the factor
// in c2 was chosen for, so the model looks the same on every device.
void main() {
  vec3 n = t0.rgb * 2.0 - 1.0;
  vec4 s = texture(s2, vec2(dot(T1.xyz, n), dot(T2.xyz, n)));
  vec4 r = clamp(s * c[2], -1.0, 1.0);
  r0 = r + r.a * t3;
}
