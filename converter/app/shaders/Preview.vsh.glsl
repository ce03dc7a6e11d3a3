// The preview's model: the colour of c25 lit by one directional light (c15, object space) with
// a little ambient light so that faces turned away still show; u, v passed on.
void main() {
  oPos = vec4(dot(v0, c[3]), dot(v0, c[4]), dot(v0, c[5]), dot(v0, c[6]));
  oT0 = v2;
  float diffuse = max(dot(normalize(v1.xyz), c[15].xyz), 0.0);
  oD0 = c[25] * (0.25 + 0.75 * diffuse);
}
