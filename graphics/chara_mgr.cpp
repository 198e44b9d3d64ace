/*
 * Keeps the chara and motion slots and the two records of the request being executed. Freed slots
 * are set to null and handed out again, so an index stays valid for its owner while others come
 * and go. Because slots and addresses are reused, each chara also gets a Serial, and deleting a
 * chara or motion clears its entries from the set of reported errors. Deleting a motion also stops
 * a load that is filling it.
 */
#include "graphics/chara_mgr.h"

#include <cstdlib>

#include "framework/frame_timer.h"
#include "framework/framework.h"
#include "graphics/chara_msg.h"
#include "graphics/effect.h"
#include "platform/gpu_vertex.h"

namespace {
ReqCharaLoad* g_curLoad = nullptr;
ReqMotionLoad* g_curMotion = nullptr;
}  // namespace

ReqCharaLoad* GetCurrentCharaLoadReq() {
  if (!g_curLoad) {
    g_curLoad = new ReqCharaLoad;
    std::atexit(&ReqCharaLoad::AtExit);
  }
  return g_curLoad;
}
ReqMotionLoad* GetCurrentMotionLoadReq() {
  if (!g_curMotion) {
    g_curMotion = new ReqMotionLoad;
    std::atexit(&ReqMotionLoad::AtExit);
  }
  return g_curMotion;
}
void ReqCharaLoad::AtExit() {
  delete g_curLoad;
  g_curLoad = nullptr;
}
void ReqMotionLoad::AtExit() {
  delete g_curMotion;
  g_curMotion = nullptr;
}

// The queues get their full size here because the push methods assign by index and do not grow
// them.
DX9_CCharaMgr::DX9_CCharaMgr()
    : Timer(GetFrameTimer()),
      Handles(GetEffectHandles()),
      LoadQueue(kModelQueueSize),
      Reqs(kCharaReqMax),
      MotionQueue(kMotionQueueSize) {}

DX9_CCharaMgr::~DX9_CCharaMgr() {
  // Both loads are stopped first, so no parse thread is still working on objects freed below.
  AbortModelLoad();
  AbortMotionLoad();
  if (VertexDecl) gpu::ReleaseVertexDeclaration(VertexDecl);
  VertexDecl = nullptr;
  DeleteAllChara();
  DeleteAllMotion();
}

void DX9_CCharaMgr::AtExit() {}

DX9_CCharaMgr* GetCharaMgr() {
  static DX9_CCharaMgr instance;
  return &instance;
}

// ---- charas

int32_t DX9_CCharaMgr::NewChara() {
  int32_t slot = -1;
  // The lowest free slot wins: with 0 and 2 taken, the new chara gets 1 and CharaCount stays 3.
  for (int32_t i = 0; i < CharaCount; ++i)
    if (!Charas[i]) {
      slot = i;
      break;
    }
  if (slot < 0) {
    if (CharaCount >= kCharaSlots) return -1;
    slot = CharaCount++;
  }
  Charas[slot] = new DX9_CChara;
  Charas[slot]->Serial = nextSerial_++;
  return slot;
}

bool DX9_CCharaMgr::DeleteChara(int32_t slot) {
  if (slot < 0 || slot >= CharaCount || !Charas[slot]) return false;
  DX9_CChara* c = Charas[slot];
  for (auto it = reported_.begin(); it != reported_.end();)
    it = std::get<0>(*it) == c->Serial ? reported_.erase(it) : std::next(it);
  delete c;
  Charas[slot] = nullptr;
  return true;
}

void DX9_CCharaMgr::DeleteAllChara() {
  for (int32_t i = 0; i < CharaCount; ++i) DeleteChara(i);
  CharaCount = 0;
}

DX9_CChara* DX9_CCharaMgr::GetChara(int32_t slot) const {
  if (slot < 0 || slot >= CharaCount) return nullptr;
  return Charas[slot];
}

DX9_CChara** DX9_CCharaMgr::GetCharaSlotPtr(int32_t slot) {
  // Checked against kCharaSlots, not CharaCount, so the address of a slot not yet in use can be
  // had too.
  if (slot < 0 || slot >= kCharaSlots) return nullptr;
  return &Charas[slot];
}

// ---- motions

DX9_CMotion* DX9_CCharaMgr::FindMotion(const std::string& name) const {
  for (auto* m : Motions)
    if (m && m->Name == name) return m;
  return nullptr;
}

int32_t DX9_CCharaMgr::NewMotion(const std::string& name) {
  // A name that already has a slot gets that slot back, so no second motion is created for it.
  for (size_t i = 0; i < Motions.size(); ++i)
    if (Motions[i] && Motions[i]->Name == name) return int32_t(i);
  for (size_t i = 0; i < Motions.size(); ++i)
    if (!Motions[i]) {
      Motions[i] = new DX9_CMotion(name);
      return int32_t(i);
    }
  Motions.push_back(new DX9_CMotion(name));
  return int32_t(Motions.size() - 1);
}

DX9_CMotion* DX9_CCharaMgr::GetMotion(int32_t slot) const {
  if (slot < 0 || size_t(slot) >= Motions.size()) return nullptr;
  return Motions[size_t(slot)];
}

int32_t DX9_CCharaMgr::AppendMotion(DX9_CMotion* motion) {
  Motions.push_back(motion);
  return int32_t(Motions.size() - 1);
}

bool DX9_CCharaMgr::DeleteMotion(int32_t slot) {
  DX9_CMotion* m = GetMotion(slot);
  if (!m) return false;
  // Must come before the delete, as the parse job was given this motion.
  if (m == motionTarget_) AbortMotionLoad();
  // The set holds the motion's address; a stale entry could silence errors of a new motion
  // allocated there.
  for (auto it = reported_.begin(); it != reported_.end();)
    it = std::get<1>(*it) == m ? reported_.erase(it) : std::next(it);
  delete m;
  Motions[size_t(slot)] = nullptr;
  return true;
}

void DX9_CCharaMgr::DeleteAllMotion() {
  for (size_t i = 0; i < Motions.size(); ++i) DeleteMotion(int32_t(i));
  Motions.clear();
}

// Load machines: chara_load.cpp; drawing: chara_draw.cpp.
