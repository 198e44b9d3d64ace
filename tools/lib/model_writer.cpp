/*
 * Serialises model and motion descriptions into little-endian bytes, and builds small box models
 * and motions to feed those writers. Each writer walks its spec in file order and appends to one
 * growing buffer, with no padding or offset table, so the order of the calls is the format.
 * MakeDemoModel picks sizes by kind, lays one box per bone along negative X and shares the faces
 * between two materials. MakeDemoMotion builds the same model again for its bone names and poses,
 * which keeps the two in step on bone count and order.
 */
#include "tools/lib/model_writer.h"

#include <cmath>
#include <cstring>

namespace tools {
namespace {

struct Out {
  std::vector<uint8_t> b;
  // Shifting gives the low byte first whatever the host's byte order: 0x01020304 goes out as 04 03
  // 02 01.
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
  }
  void I32(int32_t v) { U32(uint32_t(v)); }
  // Copies the bit pattern instead of converting the value, so 1.0f is written as 0x3F800000.
  void F32(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    U32(u);
  }
  void Floats(const float* f, int n) {
    for (int i = 0; i < n; ++i) F32(f[i]);
  }
  void Mat(const plat::Matrix& m) {
    for (const auto& row : m.m) Floats(row, 4);
  }
  void V3(const plat::Vec3& v) {
    F32(v.x);
    F32(v.y);
    F32(v.z);
  }
  // A 16-bit length, low byte first, then the characters without a terminator. Longer strings are
  // cut at 65535 so that the length still matches the bytes that follow.
  void Str(const std::string& s) {
    size_t n = s.size() > 0xFFFF ? 0xFFFF : s.size();
    b.push_back(uint8_t(n));
    b.push_back(uint8_t(n >> 8));
    b.insert(b.end(), s.begin(), s.begin() + long(n));
  }
};

// A set override wins even when it is 0 or negative. The loops that write the data ignore it, so a
// count of 5 over two bones is still followed by two bones.
template <typename T, typename V>
T CountOr(const std::optional<T>& o, const V& v) {
  return o ? *o : T(v.size());
}

// Type selects the layout, and the fields carry no tags, so their order here must not change. A
// Type that matches neither branch leaves just the two strings in the stream.
void WriteMaterial(Out& o, const DX9_CMaterial& m) {
  o.Str(m.Name);
  o.Str(m.Type);
  if (m.Type == "lambert") {
    o.Floats(m.Color, 4);
    o.Str(m.TextureName);
    o.Floats(m.LambertTriple1, 3);
    o.Floats(m.LambertTriple2, 3);
    o.Floats(m.Tint, 3);
    o.U32(m.LambertWord1);
    for (uint32_t w : m.LambertWords) o.U32(w);
  } else if (m.Type == "cgfxShader") {
    o.Str(m.ShaderName);
    o.Str(m.ShadowOption);
    o.Floats(m.LightDir, 3);
    o.F32(m.Ambient);
    o.F32(m.InkSize);
    o.Floats(m.InkColor, 4);
    o.Floats(m.SpareColor, 4);
    o.F32(m.ColorBlend);
    o.F32(m.ShadeBlend);
    o.F32(m.HighLight);
    o.F32(m.HighLightBlend);
    o.F32(m.HighLightPower);
    o.Floats(m.Color, 4);
    o.Str(m.TextureName);
    o.Str(m.ToonTextureName);
  }
}

}  // namespace

std::vector<uint8_t> WriteModel(const ModelSpec& s) {
  Out o;
  o.Str(s.magic);
  o.Str(s.unused);
  o.U32(s.loadMark);
  o.Floats(s.boundMin, 3);
  o.Floats(s.boundMax, 3);
  o.I32(CountOr(s.boneCount, s.bones));
  for (const auto& b : s.bones) {
    o.Str(b.Name);
    o.I32(b.Parent);
    o.Mat(b.Local);
    o.Mat(b.World);
    o.Mat(b.Pose);
    o.Mat(b.Offset);
    o.F32(b.HitRadius);
  }
  o.I32(CountOr(s.textureCount, s.textures));
  for (const auto& t : s.textures) {
    o.Str(t.name);
    o.Str(t.path);
    o.U32(t.width);
    o.U32(t.height);
    o.U32(t.bytesPerPixel);
    // No byte length is written for the pixels; width, height and bytesPerPixel alone imply it, as
    // 2 * 2 * 4 = 16 for the demo colour texture.
    o.b.insert(o.b.end(), t.pixels.begin(), t.pixels.end());
  }
  o.I32(CountOr(s.materialCount, s.materials));
  for (const auto& m : s.materials) WriteMaterial(o, m);
  o.I32(CountOr(s.meshCount, s.meshes));
  for (const auto& m : s.meshes) {
    o.Str(m.name);
    o.Mat(m.matrix);
    o.U32(CountOr(m.positionCount, m.positions));
    for (const auto& p : m.positions) o.V3(p);
    o.I32(CountOr(m.skinCount, m.skins));
    for (const auto& list : m.skins) {
      o.I32(int32_t(list.size()));
      for (const auto& w : list) {
        o.U32(w.Bone);
        o.F32(w.Weight);
      }
    }
    o.U32(CountOr(m.normalCount, m.normals));
    for (const auto& n : m.normals) o.V3(n);
    o.U32(CountOr(m.texCoordCount, m.texCoords));
    for (const auto& t : m.texCoords) {
      o.F32(t.x);
      o.F32(t.y);
    }
    o.U32(CountOr(m.faceCount, m.faces));
    for (const auto& f : m.faces) {
      o.U32(f.Unused);
      // AddBox fills each corner as position index, normal index, texture coordinate index.
      for (const auto& c : f.Corner)
        for (uint32_t v : c) o.U32(v);
    }
    o.I32(CountOr(m.partCount, m.parts));
    for (const auto& p : m.parts) {
      o.I32(CountOr(p.paletteCount, p.palette));
      for (int32_t b : p.palette) o.I32(b);
      o.I32(p.materialIndex);
      o.I32(p.firstFace);
      o.I32(p.lastFace);
      o.U32(p.triangleCount);
    }
  }
  o.I32(CountOr(s.attachCount, s.attachPoints));
  for (const auto& a : s.attachPoints) {
    o.Str(a.Name);
    o.U32(a.Word);
    o.Mat(a.Matrix);
    o.b.insert(o.b.end(), a.Extra, a.Extra + 16);
  }
  // A member of a local is not moved implicitly on return, so without std::move the whole buffer
  // would be copied.
  return std::move(o.b);
}

std::vector<uint8_t> WriteMotion(const MotionSpec& s) {
  Out o;
  o.Str(s.magic);
  o.Str(s.unused);
  o.I32(CountOr(s.boneCount, s.boneNames));
  for (const auto& n : s.boneNames) o.Str(n);
  o.I32(CountOr(s.frameCount, s.frames));
  for (size_t i = 0; i < s.frames.size(); ++i) {
    const auto& f = s.frames[i];
    // matrixCounts may be shorter than frames: a frame beyond its end, or one with an unset entry,
    // gets its real matrix count.
    bool set = i < s.matrixCounts.size() && s.matrixCounts[i];
    o.I32(set ? *s.matrixCounts[i] : int32_t(f.size()));
    for (const auto& m : f) o.Mat(m);
  }
  return std::move(o.b);
}

DX9_CMaterial LambertMaterial(const std::string& name, const std::string& texture, float r, float g,
                              float b, float a, float tint) {
  DX9_CMaterial m;
  m.Name = name;
  m.Type = "lambert";
  m.Color[0] = r;
  m.Color[1] = g;
  m.Color[2] = b;
  m.Color[3] = a;
  m.TextureName = texture;
  m.Tint[0] = m.Tint[1] = m.Tint[2] = tint;
  m.LambertTriple1[0] = 1;
  return m;
}

DX9_CMaterial ToonMaterial(const std::string& name, const std::string& texture, const std::string& toon,
                           const std::string& shadow) {
  DX9_CMaterial m;
  m.Name = name;
  m.Type = "cgfxShader";
  m.ShaderName = "toon.cgfx";
  m.ShadowOption = shadow;
  m.LightDir[0] = 0.3f;
  m.LightDir[1] = -0.5f;
  m.LightDir[2] = -0.8f;
  m.Ambient = 0.3f;
  m.InkSize = 0.08f;
  m.InkColor[3] = 1;  // black outline
  m.ColorBlend = 1;
  m.ShadeBlend = 1;
  m.HighLight = 0.9f;
  m.HighLightBlend = 0.5f;
  m.HighLightPower = 16;
  m.Color[0] = m.Color[1] = m.Color[2] = m.Color[3] = 1;
  m.TextureName = texture;
  m.ToonTextureName = toon;
  return m;
}

namespace {

struct Look {
  int bones;
  float length;      // of each bone's box along -X
  float half[2];     // half sizes in y and z
  uint32_t colour;   // RGBA of the colour texture
};

Look LookOf(const std::string& kind) {
  if (kind == "enemy") return {3, 1.0f, {0.6f, 0.6f}, 0xd04040ff};
  if (kind == "shot") return {1, 0.6f, {0.2f, 0.2f}, 0xffe040ff};
  if (kind == "explosion") return {4, 0.5f, {0.5f, 0.5f}, 0xff8020ff};
  return {2, 1.5f, {0.4f, 0.8f}, 0x4080ffff};  // ship
}

// Appends 8 positions, 6 normals and 12 triangles to the mesh. Indices are offset by what the mesh
// already holds, so it can be called once per bone. Positions and skins must grow together, as
// each skin entry belongs to the position of the same index.
void AddBox(ModelMeshSpec& mesh, uint32_t bone, float x0, float x1, float hy, float hz) {
  const uint32_t base = uint32_t(mesh.positions.size());
  // Bit 0 of i picks x, bit 1 picks y and bit 2 picks z, so corner 5 (binary 101) is (x1, -hy,
  // hz). The quad table below relies on this numbering.
  for (int i = 0; i < 8; ++i) {
    mesh.positions.push_back({(i & 1) ? x1 : x0, (i & 2) ? hy : -hy, (i & 4) ? hz : -hz});
    mesh.skins.push_back({{bone, 1.0f}});
  }
  // Faces as quads of corner bits, counter-clockwise seen from outside.
  struct Quad {
    int v[4];
    plat::Vec3 n;
  } quads[6] = {{{0, 4, 6, 2}, {-1, 0, 0}}, {{1, 3, 7, 5}, {1, 0, 0}}, {{0, 1, 5, 4}, {0, -1, 0}},
                {{2, 6, 7, 3}, {0, 1, 0}},  {{0, 2, 3, 1}, {0, 0, -1}}, {{4, 5, 7, 6}, {0, 0, 1}}};
  // All boxes share these four coordinates, so a corner's place in its quad serves as the index.
  if (mesh.texCoords.empty()) mesh.texCoords = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (const auto& q : quads) {
    const uint32_t n = uint32_t(mesh.normals.size());
    mesh.normals.push_back(q.n);
    // Both triangles start at the quad's first corner and keep its winding: 0, 4, 6, 2 splits into
    // 0, 4, 6 and 0, 6, 2.
    const int tri[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (const auto& t : tri) {
      MeshFace f;
      for (int c = 0; c < 3; ++c) {
        f.Corner[c][0] = base + uint32_t(q.v[t[c]]);
        f.Corner[c][1] = n;
        f.Corner[c][2] = uint32_t(t[c]);
      }
      mesh.faces.push_back(f);
    }
  }
}

}  // namespace

std::vector<std::string> DemoModelKinds() { return {"ship", "enemy", "shot", "explosion"}; }

ModelSpec MakeDemoModel(const std::string& kind) {
  const Look look = LookOf(kind);
  ModelSpec s;
  s.unused = kind;
  const float total = look.length * float(look.bones);
  s.boundMin[0] = -total;
  s.boundMax[0] = 0;
  s.boundMin[1] = -look.half[0];
  s.boundMax[1] = look.half[0];
  s.boundMin[2] = -look.half[1];
  s.boundMax[2] = look.half[1];
  for (int i = 0; i < look.bones; ++i) {
    DX9_CBone b;
    b.Name = kind + "_bone" + std::to_string(i);
    // The root gets -1; every other bone hangs from the one before it.
    b.Parent = i - 1;
    // Local is the step from the parent, World the sum of the steps, and Offset cancels World. For
    // bone 2 of the explosion the x values are -0.5, -1 and 1.
    plat::MatrixTranslation(&b.Local, i == 0 ? 0.0f : -look.length, 0, 0);
    b.Pose = b.Local;
    plat::MatrixTranslation(&b.World, -look.length * float(i), 0, 0);
    plat::MatrixTranslation(&b.Offset, look.length * float(i), 0, 0);  // inverse bind
    b.HitRadius = look.half[0];
    s.bones.push_back(b);
  }
  // Colour texture 2x2 and a 4x1 toon ramp, both R, G, B, A.
  ModelTextureSpec colour{"colour", "tex\\colour.png", 2, 2, 4, {}};
  // Bytes are taken from the top of the packed colour: shifts of 24, 16, 8 and 0 turn 0xd04040ff
  // into d0, 40, 40, ff, repeated for all four pixels.
  for (int i = 0; i < 4; ++i)
    for (int c = 0; c < 4; ++c) colour.pixels.push_back(uint8_t(look.colour >> (24 - 8 * c)));
  ModelTextureSpec ramp{"ramp", "tex\\ramp.png", 4, 1, 4, {}};
  const uint8_t steps[4] = {90, 150, 220, 255};
  for (uint8_t v : steps) ramp.pixels.insert(ramp.pixels.end(), {v, v, v, 255});
  s.textures = {colour, ramp};
  s.materials = {ToonMaterial("toon", "colour", "ramp"), LambertMaterial("plain", "colour", 1, 1, 1, 1)};

  ModelMeshSpec mesh;
  mesh.name = kind + "_mesh";
  // Each box runs from its bone's origin to where the next bone starts; the ship's second box
  // spans x from -3 to -1.5. The smaller x goes first because the normals in AddBox assume it.
  for (int i = 0; i < look.bones; ++i)
    AddBox(mesh, uint32_t(i), -look.length * float(i + 1), -look.length * float(i), look.half[0],
           look.half[1]);
  // The first box toon-shaded, the rest lambert (a one-bone model is all toon).
  ModelPartSpec toon, plain;
  // Both parts list every bone in order, so a palette index equals the bone index.
  for (int i = 0; i < look.bones; ++i) toon.palette.push_back(i);
  plain.palette = toon.palette;
  toon.materialIndex = 0;
  toon.firstFace = 0;
  // lastFace is inclusive, and one box makes 12 triangles. The ship has 24 faces, so its parts
  // cover 0 to 11 and 12 to 23.
  toon.lastFace = 11;
  toon.triangleCount = 12;
  mesh.parts.push_back(toon);
  // With a single box the second part would run from face 12 to face 11 and hold no triangles.
  if (look.bones > 1) {
    plain.materialIndex = 1;
    plain.firstFace = 12;
    plain.lastFace = int32_t(mesh.faces.size()) - 1;
    plain.triangleCount = uint32_t(mesh.faces.size()) - 12;
    mesh.parts.push_back(plain);
  }
  s.meshes.push_back(mesh);
  DX9_CAttachPoint a;
  a.Name = "muzzle";
  // Placed at the far end of the bone chain, x = -3 for the ship.
  plat::MatrixTranslation(&a.Matrix, -total, 0, 0);
  s.attachPoints.push_back(a);
  return s;
}

MotionSpec MakeDemoMotion(const std::string& kind, int frames) {
  const ModelSpec model = MakeDemoModel(kind);
  MotionSpec m;
  for (const auto& b : model.bones) m.boneNames.push_back(b.Name);
  for (int f = 0; f < frames; ++f) {
    std::vector<plat::Matrix> pose;
    // One full sine wave over the frames, peaking at 0.25 radians: with 8 frames, frame 2 gives
    // 0.25 and frame 6 gives -0.25. The last frame stops one step short of the start, so a loop
    // does not show the rest pose twice.
    const float angle = 0.25f * std::sin(2.0f * plat::kPi * float(f) / float(frames > 0 ? frames : 1));
    for (size_t i = 0; i < model.bones.size(); ++i) {
      plat::Matrix rot, local;
      // The root holds still, and all later bones take the same angle.
      plat::MatrixRotationZ(&rot, i == 0 ? 0.0f : angle);
      plat::MatrixMultiply(&local, &rot, &model.bones[i].Pose);
      pose.push_back(local);
    }
    m.frames.push_back(pose);
  }
  return m;
}

}  // namespace tools
