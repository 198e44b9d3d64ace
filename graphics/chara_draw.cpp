// Chara draw requests and their drawing through the toon effect.
#include <algorithm>
#include <cmath>

#include "graphics/camera.h"
#include "graphics/chara_mgr.h"
#include "graphics/chara_msg.h"
#include "graphics/chara_upload.h"
#include "graphics/effect.h"
#include "platform/gpu_vertex.h"

// Only queues the request: the chara and the motion are looked up by slot when Draw runs, so both
// slots must still hold the right objects then. Returns the request's index, or -1 when the queue
// is full. A negative motionSlot means no motion is applied and the chara is drawn in the pose it
// already has.
int32_t DX9_CCharaMgr::AddReqChara(int32_t charaSlot, const plat::Matrix& world, int32_t motionSlot,
                                   int32_t frame, BoneOutputRef boneOutput, float r, float g, float b,
                                   float a) {
  if (ReqCount >= kCharaReqMax) return -1;
  ReqChara& q = Reqs[size_t(ReqCount)];
  // Entries are reused, so whatever an earlier request left in this one is wiped first.
  q = ReqChara{};
  q.Kind = 'D';
  q.CharaSlot = charaSlot;
  q.World = world;
  q.MotionSlot = motionSlot;
  q.Frame = frame;
  q.BoneOutput = boneOutput;
  q.Color[0] = r;
  q.Color[1] = g;
  q.Color[2] = b;
  q.Color[3] = a;
  return ReqCount++;
}

void DX9_CCharaMgr::SetRenderStates() {
  gpu::SetRenderState(Device, gpu::RenderState::AlphaBlendEnable, 1);
  gpu::SetRenderState(Device, gpu::RenderState::SrcBlend, gpu::kBlendSrcAlpha);
  gpu::SetRenderState(Device, gpu::RenderState::DestBlend, gpu::kBlendInvSrcAlpha);
  gpu::SetRenderState(Device, gpu::RenderState::MultisampleAntialias, 0);
  gpu::SetRenderState(Device, gpu::RenderState::Lighting, 0);
  gpu::SetRenderState(Device, gpu::RenderState::StencilEnable, 0);
}

void DX9_CCharaMgr::Draw(DX9_CCamera* camera) {
  if (!Device || !Effect || !Handles) return;
  // Only depth is cleared, to the far value 1.0: the picture drawn so far stays, and its depth no
  // longer hides the charas.
  Device->Clear(gpu::kClearZBuffer, 0, 1.0f, 0);
  SetRenderStates();
  gpu::SetVertexDeclaration(Device, VertexDecl);
  Effect->SetTechnique((*Handles)[kFxTechChara]);
  // Part vertices index only the palette entries their part sets.
  Effect->SetTailUnread((*Handles)[kFxWorldBoneMats]);
  if (!Effect->Begin(nullptr, 0)) return;
  for (int32_t i = 0; i < ReqCount; ++i) {
    Reqs[size_t(i)].Camera = camera;
    DrawReq(&Reqs[size_t(i)]);
  }
  // The flag was last set for whichever part was drawn last; it is put back before the effect is
  // ended.
  Effect->SetOneWeight(false);
  Effect->End();
}

// Poses and draws one request. The bones belong to the chara, not to the request, so the motion is
// applied right before drawing: two requests for one chara can show different frames, while one
// without a motion shows the pose the last one left. A motion that cannot be applied does not stop
// the drawing.
bool DX9_CCharaMgr::DrawReq(ReqChara* req) {
  req->Chara = GetChara(req->CharaSlot);
  DX9_CChara* chara = req->Chara;
  if (!chara || !req->Camera) return false;
  // Has to come before ApplyMotion, whose skeleton update writes the world transforms into this
  // array.
  chara->BoneOutput = req->BoneOutput;
  if (req->MotionSlot > -1) ApplyMotion(req);
  // With the flag the chara is added to the picture, otherwise it is mixed in by alpha. It is set
  // for every request because the one before may have chosen the other.
  gpu::SetRenderState(Device, gpu::RenderState::DestBlend,
                      chara->GameFlag[4] ? gpu::kBlendOne : gpu::kBlendInvSrcAlpha);
  plat::Matrix wv, wvp;
  plat::MatrixMultiply(&wv, &req->World, &req->Camera->m_View);
  plat::MatrixMultiply(&wvp, &wv, &req->Camera->m_Proj);
  Effect->SetMatrix((*Handles)[kFxWorld], &wv);
  Effect->SetMatrix((*Handles)[kFxWVProj], &wvp);
  // Kept for DrawModel, which tests each part against the same matrix the effect was given.
  reqWvp_ = wvp;
  for (auto* model : chara->Models)
    if (model) DrawModel(req, chara, model);
  return true;
}

// A motion error is shown once per chara and motion; repeats go to the
// debugger output, since a box every frame would stop the game.
bool DX9_CCharaMgr::ReportOnce(int code, const DX9_CChara* chara, const DX9_CMotion* motion) {
  // The insert succeeds only for a new combination, so each error code is reported separately. The
  // serial stands for the chara because a later one may be created at the same address.
  return reported_.insert({chara->Serial, motion, code}).second;
}

bool DX9_CCharaMgr::ApplyMotion(ReqChara* req) {
  DX9_CChara* chara = req->Chara;
  DX9_CMotion* motion = GetMotion(req->MotionSlot);
  if (!chara || !motion || !motion->Frames) return false;
  auto show = [&](int code, const std::string& text) {
    if (ReportOnce(code, chara, motion))
      CharaErrorBox(text);
    else
      CharaDebugPrint(text);
  };
  if (motion->BoneMap.empty() && !motion->BuildBoneMap(chara->GetBoneNames())) {
    show(153, CharaFormat("0153: キャラクタとモーションのボーン名が一致しません\n\nキャラクタ名 "
                          "'%s'\nモーションファイル名 '%s'\nフレームＩＤ '%d'",
                          chara->Name.c_str(), motion->Name.c_str(), req->Frame));
    return false;
  }
  const MotionFrameList& frames = *motion->Frames;
  // The frame number is checked first because the loop below uses it as an index.
  bool bad = req->Frame < 0 || size_t(req->Frame) >= frames.size();
  if (!bad)  // a map entry past this frame's matrices counts as a bad frame
    for (int32_t index : motion->BoneMap)
      if (index < 0 || size_t(index) >= frames[size_t(req->Frame)].size()) bad = true;
  if (bad) {
    show(154, CharaFormat("0154: 指定したモーションのフレームＩＤは存在しません\n\nモーションファイル名 "
                          "'%s'\nフレームＩＤ '%d'",
                          motion->Name.c_str(), req->Frame));
    return false;
  }
  const auto& frame = frames[size_t(req->Frame)];
  pose_.clear();
  // Reorders the frame from motion order to chara order: with the map 1, 0 the chara's bone 0
  // takes the frame's matrix 1.
  for (int32_t index : motion->BoneMap) pose_.push_back(frame[size_t(index)]);
  if (!chara->SetMotionFrame(pose_))
    show(155, CharaFormat("0155: キャラクタとモーションのボーン数が一致しません\n\nキャラクタ名 "
                          "'%s'\nモーションファイル名 '%s'",
                          chara->Name.c_str(), motion->Name.c_str()));
  return true;
}

namespace {

// While this is off, DrawModel passes an unknown reach, for which CanShow answers true, so no pass
// is left out.
bool g_culling = true;

// A box in the chara's space; not known: anywhere. A push along the
// normals (the ink pass's) reaches `pushScale` times as far.
struct Reach {
  bool known = false;
  plat::Vec3 lo, hi;
  float pushScale = 1;
};

plat::Vec3 Min(const plat::Vec3& a, const plat::Vec3& b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}
plat::Vec3 Max(const plat::Vec3& a, const plat::Vec3& b) {
  return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}
plat::Vec3 Corner(const plat::Vec3& lo, const plat::Vec3& hi, int k) {
  // Bit 0 of k picks x, bit 1 y and bit 2 z: k = 5 gives hi.x, lo.y, hi.z. Counting k from 0 to 7
  // visits every corner.
  return {k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z};
}

// Where a part's skinned vertices can be this frame: each slot's box moved
// by the slot's matrix (as SetMaterialParams sets it), all of them in one
// box. Unknown when a vertex's weights sum to 0 or a matrix changes w.
Reach SkinnedReach(const DX9_CChara* chara, const DX9_CMeshPart* part) {
  const PartBound& b = part->Bound;
  Reach out;
  // Written as a negated comparison so that a sum that is not a number also counts as unknown.
  if (!b.known || !(b.minSum > 0) || !b.slots) return out;
  out.lo = {INFINITY, INFINITY, INFINITY};
  out.hi = {-INFINITY, -INFINITY, -INFINITY};
  for (int slot = 0; slot < 16; ++slot) {
    if (!(b.slots & (1u << slot))) continue;
    plat::Matrix m;
    // A slot without a usable bone keeps the identity, as in SetMaterialParams. The two must
    // agree, or the box would be tested in a place where the part is not drawn.
    const int32_t bone = size_t(slot) < part->Palette.size() ? part->Palette[size_t(slot)] : -1;
    if (bone >= 0 && bone < chara->GetBoneNum()) m = chara->Bones[size_t(bone)].World;
    // Points are row vectors, so this column makes w; only 0, 0, 0, 1 leaves it alone. The early
    // return hands back a half-built box, which does no harm because known is still false.
    if (m.m[0][3] != 0.0f || m.m[1][3] != 0.0f || m.m[2][3] != 0.0f || m.m[3][3] != 1.0f) return out;
    // Such a matrix maps a box to a slanted box whose extremes lie at its corners, so moving the
    // eight corners is enough to enclose it.
    for (int k = 0; k < 8; ++k) {
      const plat::Vec3 p = Corner(b.lo[slot], b.hi[slot], k);
      const plat::Vec3 q{p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
                         p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
                         p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
      out.lo = Min(out.lo, q);
      out.hi = Max(out.hi, q);
    }
  }
  out.known = true;
  // The push is divided by the weight sum, so the smallest sum gives the longest reach: with 0.5 a
  // push goes twice as far.
  out.pushScale = 1.0f / b.minSum;
  return out;
}

// False when a box (the chara's space) can make no fragment through wvp and
// the viewport: it lies wholly beyond one of the clip planes (D3D's:
// -w <= x, y <= w, 0 <= z <= w), or its projection holds no pixel centre.
// Widened for rounding; any value that is not a number draws.
bool CanShow(const Reach& s, float push, const plat::Matrix& wvp, const plat::Viewport& vp) {
  if (!s.known) return true;
  const plat::Vec3 size = s.hi - s.lo;
  const float big = std::max({std::fabs(s.lo.x), std::fabs(s.lo.y), std::fabs(s.lo.z), std::fabs(s.hi.x),
                              std::fabs(s.hi.y), std::fabs(s.hi.z)});
  // The margin is the push plus a share of the box size plus a share of the distance from the
  // origin, where floats get coarser. A push of 0.1 at scale 2, a size of 10 and a largest
  // coordinate of 20 give 0.2 + 0.01 + 0.0021 = 0.2121.
  const float grow = std::fabs(push) * s.pushScale + 1e-3f * std::max({size.x, size.y, size.z}) + 1e-4f * (big + 1.0f);
  const plat::Vec3 lo{s.lo.x - grow, s.lo.y - grow, s.lo.z - grow}, hi{s.hi.x + grow, s.hi.y + grow, s.hi.z + grow};
  const plat::Vec3 mid = (lo + hi) * 0.5f, half = (hi - lo) * 0.5f;
  // With row vectors, each clip coordinate is the point's dot product with one column plus that
  // column's entry in the last row.
  auto col = [&](int j) { return plat::Vec3{wvp.m[0][j], wvp.m[1][j], wvp.m[2][j]}; };
  const plat::Vec3 cx = col(0), cy = col(1), cz = col(2), cw = col(3);
  const float dx = wvp.m[3][0], dy = wvp.m[3][1], dz = wvp.m[3][2], dw = wvp.m[3][3];
  // Each plane is one clip condition written as a value that must not be negative: -w <= x becomes
  // w + x >= 0. The near plane is z alone, since D3D depth starts at 0.
  const struct {
    plat::Vec3 a;
    float d;
  } planes[6] = {{cw + cx, dw + dx}, {cw - cx, dw - dx}, {cw + cy, dw + dy},
                 {cw - cy, dw - dy}, {cz, dz},           {cw - cz, dw - dz}};
  for (const auto& p : planes) {
    // The largest value the plane takes anywhere in the box: the value at the middle plus the half
    // sizes weighted by the absolute normal. In one axis, with a = -2, d = 1 and a box from 1 to
    // 3, that is -4 + 1 + 2 = -1, so the whole box lies outside.
    const float most = plat::Vec3Dot(p.a, mid) + p.d + std::fabs(p.a.x) * half.x + std::fabs(p.a.y) * half.y +
                       std::fabs(p.a.z) * half.z;
    if (most < 0) return false;
  }
  // On the screen: where every corner lies in front, the box shows only
  // within its corners' box.
  float x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
  for (int k = 0; k < 8; ++k) {
    const plat::Vec3 q = Corner(lo, hi, k);
    const float w = plat::Vec3Dot(cw, q) + dw;
    // A corner at or behind the eye cannot be divided by w, and the corners would no longer
    // enclose the box on screen, so the part is drawn.
    if (!(w > 1e-6f)) return true;
    // Maps -1..1 to the viewport: at x 0 and width 800, a quotient of 0.5 lands on 200 + 400 =
    // 600. The y line subtracts because screen y runs downward.
    const float sx = float(vp.x) + (plat::Vec3Dot(cx, q) + dx) / w * 0.5f * float(vp.width) + 0.5f * float(vp.width);
    const float sy = float(vp.y) + 0.5f * float(vp.height) - (plat::Vec3Dot(cy, q) + dy) / w * 0.5f * float(vp.height);
    x0 = std::min(x0, sx), x1 = std::max(x1, sx), y0 = std::min(y0, sy), y1 = std::max(y1, sy);
  }
  // Pixel centres k + 0.5 within [lo, hi], a hundredth of a pixel wider for
  // the rasteriser's snapping.
  auto none = [](float lo, float hi) { return std::floor(hi + 0.01f - 0.5f) < std::ceil(lo - 0.01f - 0.5f); };
  return !(none(x0, x1) || none(y0, y1));
}

}  // namespace

void SetCharaCulling(bool on) { g_culling = on; }

namespace {
// Effect pass numbers by shading type.
int PassesOf(int32_t type, bool whitePass0, int passes[2]) {
  switch (type) {
    case 1: passes[0] = whitePass0 ? 0 : 6; return 1;
    case 2: passes[0] = 5; return 1;
    case 3: passes[0] = 4; return 1;
    case 4: passes[0] = 2; return 1;
    case 5: passes[0] = 1; passes[1] = 2; return 2;
    default: return 0;
  }
}
}  // namespace

void DX9_CCharaMgr::DrawModel(ReqChara* req, DX9_CChara* chara, DX9_CModel* model) {
  for (auto* mesh : model->Meshes)
    for (auto* part : mesh->Parts) {
      // A part whose buffer could not be made has nothing to draw.
      if (!part->Material || !part->VertexBuffer) continue;
      gpu::SetStreamSource(Device, 0, part->VertexBuffer, 0, kCharaVertexSize);
      // Parameters and the one-weight flag are set once, before any BeginPass, and serve all
      // passes of the part.
      SetMaterialParams(req, chara, part);
      Effect->SetOneWeight(part->OneWeight);
      int passes[2];
      const int n = PassesOf(part->Material->ShadingType, chara->GameFlag[12], passes);
      // The reach is the same for all passes of a part; only the push differs. It reads the
      // skinning matrices, so the skeleton must already be in this request's pose.
      const Reach reach = g_culling ? SkinnedReach(chara, part) : Reach{};
      for (int i = 0; i < n; ++i) {
        // The ink pass pushes vertices out along their normals.
        if (!CanShow(reach, passes[i] == 1 ? part->Material->InkSize : 0.0f, reqWvp_, Device->GetViewport())) {
          // Counted per pass: a type 5 part of 300 triangles that is wholly out of view adds 2
          // passes and 600 triangles.
          ++PassesLeftOut;
          TrianglesLeftOut += part->TriangleCount;
          continue;
        }
        if (!Effect->BeginPass(uint32_t(passes[i]))) continue;
        TrianglesDrawn += part->TriangleCount;
        gpu::DrawPrimitive(Device, gpu::PrimType::TriangleList, 0, part->TriangleCount);
        Effect->EndPass();
      }
    }
}

bool DX9_CCharaMgr::SetMaterialParams(ReqChara* req, DX9_CChara* chara, DX9_CMeshPart* part) {
  const DX9_CMaterial* m = part->Material;
  if (!m) return false;
  const EffectHandles& h = *Handles;
  const DX9_CCamera* cam = req->Camera;
  const plat::Vec4 color{req->Color[0], req->Color[1], req->Color[2], req->Color[3]};
  // Shared by types 1 to 3. The request's colour goes in as the light colour, while of the
  // camera's main light colour only the first component is used, packed as the fourth value of the
  // direction.
  auto lambertLights = [&]() {
    const plat::Vec4 lightDir{cam->m_LightDir.x, cam->m_LightDir.y, cam->m_LightDir.z, cam->m_LightColor[0]};
    const plat::Vec4 fxDir{cam->m_FxLightDir.x, cam->m_FxLightDir.y, cam->m_FxLightDir.z,
                           cam->m_FxLightColor[0]};
    const plat::Vec4 fxCol{cam->m_FxLightColor[0], cam->m_FxLightColor[1], cam->m_FxLightColor[2],
                           cam->m_FxLightColor[3]};
    Effect->SetVector(h[kFxLightDir], &lightDir);
    Effect->SetVector(h[kFxLightCol], &color);
    Effect->SetVector(h[kFxFxLightDir], &fxDir);
    Effect->SetVector(h[kFxFxLightCol], &fxCol);
  };
  switch (m->ShadingType) {
    case 1:
    case 2:
      Effect->SetTexture(h[kFxMeshTex], m->Texture);
      lambertLights();
      // Has to follow lambertLights, which has just set the same parameter from the camera; type 2
      // replaces it with the material's tint.
      if (m->ShadingType == 2) {
        const plat::Vec4 tint{m->Tint[0], m->Tint[1], m->Tint[2], m->LambertTriple1[0]};
        Effect->SetVector(h[kFxFxLightCol], &tint);
      }
      break;
    case 3: {
      const plat::Vec4 c{m->Color[0], m->Color[1], m->Color[2], m->Color[3]};
      Effect->SetVector(h[kFxColor], &c);
      lambertLights();
      break;
    }
    case 4:
    case 5: {
      Effect->SetTexture(h[kFxMeshTex], m->Texture);
      Effect->SetTexture(h[kFxToonTex], m->ToonTexture);
      const plat::Vec4 dir{m->LightDir[0], m->LightDir[1], m->LightDir[2], m->ShadeBlend};
      Effect->SetVector(h[kFxLightDir], &dir);
      Effect->SetFloat(h[kFxHighLight], m->HighLight);
      Effect->SetFloat(h[kFxHighLightBlend], m->HighLightBlend);
      Effect->SetFloat(h[kFxHighLightPower], m->HighLightPower);
      const plat::Vec4 amb{m->Ambient, m->Ambient, m->Ambient, m->Ambient};
      Effect->SetVector(h[kFxAmbient], &amb);
      // Here the request's colour goes in as the diffuse colour, since kFxLightDir carries the
      // material's own light and lambertLights is not called.
      Effect->SetVector(h[kFxDiffuse], &color);
      Effect->SetFloat(h[kFxColorBlend], m->ColorBlend);
      Effect->SetFloat(h[kFxShadeBlend], m->ShadeBlend);
      Effect->SetFloat(h[kFxInkSize], m->InkSize);
      const plat::Vec4 ink{m->InkColor[0], m->InkColor[1], m->InkColor[2], m->InkColor[3]};
      Effect->SetVector(h[kFxInkColor], &ink);
      break;
    }
    default:
      break;
  }
  plat::Matrix mats[kMaxPaletteSize];
  // A part without a palette still sends one matrix, the identity, so its vertices stay where the
  // mesh put them.
  uint32_t count = 1;
  if (!part->Palette.empty()) {
    // The limit keeps the loop inside mats, which has kMaxPaletteSize entries. Vertices refer to
    // the position in the palette, not to the skeleton's bone number, so the order must be kept.
    count = uint32_t(std::min<size_t>(part->Palette.size(), kMaxPaletteSize));
    for (uint32_t i = 0; i < count; ++i) {
      const int32_t bone = part->Palette[i];
      // A palette entry outside the chara's skeleton keeps the identity.
      if (bone >= 0 && bone < chara->GetBoneNum()) mats[i] = chara->Bones[size_t(bone)].World;
    }
  }
  Effect->SetMatrixArray(h[kFxWorldBoneMats], mats, count);
  return true;
}
