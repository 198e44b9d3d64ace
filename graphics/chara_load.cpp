#include "graphics/chara_mgr.h"

void DX9_CCharaMgr::RequestModel(const std::string&, int32_t, int32_t) {}
bool DX9_CCharaMgr::ReloadChara(int32_t) { return true; }
void DX9_CCharaMgr::RequestEraseChara(int32_t) {}
bool DX9_CCharaMgr::PushLoadReq(const ReqCharaLoad&) { return false; }
void DX9_CCharaMgr::LoadProc() {}
int32_t DX9_CCharaMgr::ExecLoadReq() { return 0; }
int32_t DX9_CCharaMgr::LoadModelStep(ReqCharaLoad*) { return 0; }
void DX9_CCharaMgr::PopLoadReq() {}
void DX9_CCharaMgr::RequestMotion(const std::string&) {}
bool DX9_CCharaMgr::PushMotionReq(const ReqMotionLoad&) { return false; }
void DX9_CCharaMgr::MotionLoadProc() {}
int32_t DX9_CCharaMgr::MotionLoadStep() { return 0; }
void DX9_CCharaMgr::PopMotionReq() {}
bool DX9_CCharaMgr::CreateVertexDecl() { return false; }
int32_t DX9_CCharaMgr::AddReqChara(int32_t, const plat::Matrix&, int32_t, int32_t, BoneOutputRef, float,
                                   float, float, float) { return -1; }
void DX9_CCharaMgr::Draw(DX9_CCamera*) {}
void DX9_CCharaMgr::SetRenderStates() {}
bool DX9_CCharaMgr::DrawReq(ReqChara*) { return false; }
bool DX9_CCharaMgr::ApplyMotion(ReqChara*) { return false; }
void DX9_CCharaMgr::DrawModel(ReqChara*, DX9_CChara*, DX9_CModel*) {}
bool DX9_CCharaMgr::SetMaterialParams(ReqChara*, DX9_CChara*, DX9_CMeshPart*) { return false; }
