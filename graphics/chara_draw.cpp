// Chara draw requests and their drawing through the toon effect.
#include <algorithm>

#include "graphics/camera.h"
#include "graphics/chara_mgr.h"
#include "graphics/chara_msg.h"
#include "graphics/chara_upload.h"
#include "graphics/effect.h"
#include "platform/gpu_vertex.h"

int32_t DX9_CCharaMgr::AddReqChara(int32_t charaSlot, const plat::Matrix& world, int32_t motionSlot,
                                   int32_t frame, BoneOutputRef boneOutput, float r, float g, float b,
                                   float a) {
  if (ReqCount >= kCharaReqMax) return -1;
  ReqChara& q = Reqs[size_t(ReqCount)];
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
  Effect->SetOneWeight(false);
  Effect->End();
}

bool DX9_CCharaMgr::DrawReq(ReqChara* req) {
  req->Chara = GetChara(req->CharaSlot);
  DX9_CChara* chara = req->Chara;
  if (!chara || !req->Camera) return false;
  chara->BoneOutput = req->BoneOutput;
  if (req->MotionSlot > -1) ApplyMotion(req);
  gpu::SetRenderState(Device, gpu::RenderState::DestBlend,
                      chara->GameFlag[4] ? gpu::kBlendOne : gpu::kBlendInvSrcAlpha);
  plat::Matrix wv, wvp;
  plat::MatrixMultiply(&wv, &req->World, &req->Camera->m_View);
  plat::MatrixMultiply(&wvp, &wv, &req->Camera->m_Proj);
  Effect->SetMatrix((*Handles)[kFxWorld], &wv);
  Effect->SetMatrix((*Handles)[kFxWVProj], &wvp);
  for (auto* model : chara->Models)
    if (model) DrawModel(req, chara, model);
  return true;
}

// A motion error is shown once per chara and motion; repeats go to the
// debugger output, since a box every frame would stop the game.
bool DX9_CCharaMgr::ReportOnce(int code, const DX9_CChara* chara, const DX9_CMotion* motion) {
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
  for (int32_t index : motion->BoneMap) pose_.push_back(frame[size_t(index)]);
  if (!chara->SetMotionFrame(pose_))
    show(155, CharaFormat("0155: キャラクタとモーションのボーン数が一致しません\n\nキャラクタ名 "
                          "'%s'\nモーションファイル名 '%s'",
                          chara->Name.c_str(), motion->Name.c_str()));
  return true;
}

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
      SetMaterialParams(req, chara, part);
      Effect->SetOneWeight(part->OneWeight);
      int passes[2];
      const int n = PassesOf(part->Material->ShadingType, chara->GameFlag[12], passes);
      for (int i = 0; i < n; ++i) {
        if (!Effect->BeginPass(uint32_t(passes[i]))) continue;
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
  uint32_t count = 1;
  if (!part->Palette.empty()) {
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
