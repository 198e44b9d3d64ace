bwfx 1
# The chara effect: skinning with up to four weights, lambert passes for
# textured and plain materials, and a toon pass with its ink outline.
#
# Matrices are the game's row-vector matrices uploaded as they are, so
# "p x M" is written M * p here. Depth comes in Direct3D's [0, 1] range and
# is mapped to GL's with z = 2z - w.

param World matrix
param WView matrix
param WVProj matrix
param InkSize float
param InkColor float4
param ColorBlend float
param ShadeBlend float
param HighLight float
param HighLightBlend float
param HighLightPower float
param MeshTex texture 0
param ToonTex texture 1
param WorldBoneMats matrix 16
param LightDir float4
param LightCol float4
param FxLightDir float4
param FxLightCol float4
param Ambient float4
param Diffuse float4
param Color float4

common
// Skinning: a_TexCoord3 holds four weights, a_TexCoord4 four palette slots
// as floats. Slots outside the 16 matrices take no part. The BW_ONE_WEIGHT
// build is for vertices whose weights after the first are all 0: it skips
// terms that add nothing.
#ifdef BW_ONE_WEIGHT
const int kSkinTerms = 1;
#else
const int kSkinTerms = 4;
#endif
vec4 SkinPoint(vec4 p, vec4 w, vec4 s) {
  vec4 r = vec4(0.0);
  for (int k = 0; k < kSkinTerms; ++k) {
    int i = int(floor(s[k] + 0.5));
    if (i >= 0 && i < 16) r += (WorldBoneMats[i] * p) * w[k];
  }
  return r;
}
vec3 SkinNormal(vec3 n, vec4 w, vec4 s) {
  vec3 r = vec3(0.0);
  for (int k = 0; k < kSkinTerms; ++k) {
    int i = int(floor(s[k] + 0.5));
    if (i >= 0 && i < 16) r += (mat3(WorldBoneMats[i]) * n) * w[k];
  }
  return r;
}
// The white lambert light of passes 4 and 6 at the unit normal n.
vec3 LambertLight(vec3 n) {
  float d = max(dot(n, normalize(-LightDir.xyz)), 0.0);
  float fx = max(dot(n, normalize(FxLightDir.xyz)), 0.0) * 0.1 * FxLightDir.w;
  return (mix(vec3(0.45), vec3(1.0), d) * LightDir.w + fx) * FxLightCol.rgb * 0.5;
}
vec4 ToGlDepth(vec4 c) {
  c.z = 2.0 * c.z - c.w;
  return c;
}
end

technique TechChara

# 0: textured white lambert of a chara drawn unlit (flag 12).
pass 0
state cull ccw
state zenable on
state zwrite on
vertex
out vec2 v_Uv;
void main() {
  vec4 p = SkinPoint(vec4(a_Position.xyz, 1.0), a_TexCoord3, a_TexCoord4);
  v_Uv = a_TexCoord0.xy;
  gl_Position = ToGlDepth(WVProj * p);
}
end
fragment
in vec2 v_Uv;
void main() {
  out_Color = texture(MeshTex, v_Uv) * LightCol;
}
end

# 1: the ink outline of toon materials: back faces pushed out along the
# normal by InkSize, in the ink colour.
pass 1
state cull cw
state zenable on
state zwrite on
vertex
void main() {
  vec3 n = SkinNormal(a_Normal.xyz, a_TexCoord3, a_TexCoord4);
  float len = length(n);
  if (len > 0.0) n /= len;
  vec4 p = SkinPoint(vec4(a_Position.xyz, 1.0), a_TexCoord3, a_TexCoord4);
  p.xyz += n * InkSize;
  gl_Position = ToGlDepth(WVProj * p);
}
end
fragment
void main() {
  out_Color = vec4(InkColor.rgb, InkColor.a * Diffuse.a);
}
end

# 2: toon shading: the ramp texture by the material's light, colour blend,
# ambient and a highlight.
pass 2
state cull ccw
state zenable on
state zwrite on
vertex
out vec2 v_Uv;
out vec3 v_Normal;
out vec3 v_View;
void main() {
  vec4 p = SkinPoint(vec4(a_Position.xyz, 1.0), a_TexCoord3, a_TexCoord4);
  vec3 n = SkinNormal(a_Normal.xyz, a_TexCoord3, a_TexCoord4);
  v_Uv = a_TexCoord0.xy;
  v_Normal = mat3(World) * n;
  v_View = (World * p).xyz;
  gl_Position = ToGlDepth(WVProj * p);
}
end
fragment
in vec2 v_Uv;
in vec3 v_Normal;
in vec3 v_View;
void main() {
  vec3 n = normalize(v_Normal);
  vec3 l = normalize(-LightDir.xyz);
  vec4 tex = texture(MeshTex, v_Uv);
  vec3 base = mix(Diffuse.rgb, tex.rgb * Diffuse.rgb, ColorBlend);
  float u = clamp(dot(n, l) * 0.5 + 0.5, 0.0, 1.0);
  vec3 ramp = texture(ToonTex, vec2(u, 0.5)).rgb;
  vec3 shaded = mix(base, base * ramp, ShadeBlend) + base * Ambient.rgb * (1.0 - ramp);
  vec3 e = normalize(-v_View);
  float specular = pow(max(dot(reflect(-l, n), e), 0.0), max(HighLightPower, 1.0)) * HighLight;
  shaded += vec3(specular * HighLightBlend);
  out_Color = vec4(clamp(shaded, 0.0, 1.0), tex.a * Diffuse.a);
}
end

# 3: not drawn by the game; flat colour.
pass 3
vertex
void main() {
  vec4 p = SkinPoint(vec4(a_Position.xyz, 1.0), a_TexCoord3, a_TexCoord4);
  gl_Position = ToGlDepth(WVProj * p);
}
end
fragment
void main() {
  out_Color = Diffuse;
}
end

# 4: lambert without a texture, in the material's colour. Lit per vertex:
# these are the backdrop's clouds and gears, which fill many pixels, and
# their smooth shapes look the same lit at the corners.
pass 4
state cull ccw
state zenable on
state zwrite on
vertex
out vec4 v_Colour;
void main() {
  vec4 p = SkinPoint(vec4(a_Position.xyz, 1.0), a_TexCoord3, a_TexCoord4);
  vec3 n = normalize(mat3(World) * SkinNormal(a_Normal.xyz, a_TexCoord3, a_TexCoord4));
  v_Colour = vec4(clamp(Color.rgb * LightCol.rgb * LambertLight(n), 0.0, 1.0), Color.a * LightCol.a);
  gl_Position = ToGlDepth(WVProj * p);
}
end
fragment
in vec4 v_Colour;
void main() {
  out_Color = v_Colour;
}
end

# 5: textured lambert with a tint (FxLightCol holds the tint).
pass 5
state cull ccw
state zenable on
state zwrite on
vertex
out vec2 v_Uv;
out vec3 v_Normal;
void main() {
  vec4 p = SkinPoint(vec4(a_Position.xyz, 1.0), a_TexCoord3, a_TexCoord4);
  v_Uv = a_TexCoord0.xy;
  v_Normal = mat3(World) * SkinNormal(a_Normal.xyz, a_TexCoord3, a_TexCoord4);
  gl_Position = ToGlDepth(WVProj * p);
}
end
fragment
in vec2 v_Uv;
in vec3 v_Normal;
void main() {
  vec3 n = normalize(v_Normal);
  float d = max(dot(n, normalize(-LightDir.xyz)), 0.0);
  float fx = max(dot(n, normalize(FxLightDir.xyz)), 0.0) * 0.1 * FxLightDir.w;
  vec3 light = mix(vec3(0.45), vec3(1.0), d) * LightDir.w + fx;
  vec4 tex = texture(MeshTex, v_Uv);
  vec3 c = tex.rgb * FxLightCol.rgb * LightCol.rgb * light;
  out_Color = vec4(clamp(c, 0.0, 1.0), tex.a * LightCol.a * FxLightCol.a);
}
end

# 6: textured white lambert, lit per vertex: the sky panel and other big
# flat backdrops, whose light is the same at every corner.
pass 6
state cull ccw
state zenable on
state zwrite on
vertex
out vec2 v_Uv;
out vec3 v_Light;
void main() {
  vec4 p = SkinPoint(vec4(a_Position.xyz, 1.0), a_TexCoord3, a_TexCoord4);
  v_Uv = a_TexCoord0.xy;
  v_Light = LambertLight(normalize(mat3(World) * SkinNormal(a_Normal.xyz, a_TexCoord3, a_TexCoord4)));
  gl_Position = ToGlDepth(WVProj * p);
}
end
fragment
in vec2 v_Uv;
in vec3 v_Light;
void main() {
  vec4 tex = texture(MeshTex, v_Uv);
  out_Color = vec4(clamp(tex.rgb * LightCol.rgb * v_Light, 0.0, 1.0), tex.a * LightCol.a);
}
end
