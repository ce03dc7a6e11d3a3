// The sky dome: position by the transform rows; the vertex's CIE XYZ colour turned into RGB by
// the rows c34-c36, scaled by c27.x and tinted by c25.
void main() {
  oPos = vec4(dot(v0, c[3]), dot(v0, c[4]), dot(v0, c[5]), dot(v0, c[6]));
  vec3 rgb = vec3(dot(v1.xyz, c[34].xyz), dot(v1.xyz, c[35].xyz), dot(v1.xyz, c[36].xyz));
  oD0 = vec4(rgb, 1.0) * c[27].x * c[25];
}
