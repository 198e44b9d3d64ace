/*
 * Turns queued load requests into textured sprites and per-frame draw requests into sprite
 * batches. CreateSprite and ReleaseSprite only queue work; LoadProc then drives ExecLoadReq, which
 * takes one request at a time into m_CurReq and passes loads to StepLoad. Both return the next
 * m_LoadState: 0 idle, 1 try the registered documents, 2 request the file, 3 wait for it, 4 check
 * the load type, 5 decode and register. Layer sprites borrow their textures from an image set, so
 * a set goes only once no textured sprite points at its slot. Draw requests stay in m_Req until
 * ClearReq, and ids without a sprite are skipped.
 */
#include "graphics/sprite_mgr.h"

#include <climits>
#include <cmath>

#include "framework/file_manager.h"
#include "graphics/image_set.h"
#include "platform/clock.h"
#include "platform/gpu_sprite.h"
#include "platform/gpu_texture.h"

// Constructor and destructor live here because unique_ptr needs the complete DX9_CImageSet to
// destroy it, and the header only declares that class.
ImageSetEntry::ImageSetEntry() = default;
ImageSetEntry::~ImageSetEntry() {
  if (set) set->Release();
}

DX9_CSprite::~DX9_CSprite() { DropTexture(); }

// Only a captured sprite releases its texture. For a layer sprite the pointer is borrowed, and a
// release here would take the texture from other sprites of the same document.
void DX9_CSprite::DropTexture() {
  if (m_Kind == kSpriteCaptured && m_Texture) m_Texture->Release();
  m_Texture = nullptr;
}

DX9_CSpriteMgr::DX9_CSpriteMgr() = default;

DX9_CSpriteMgr::~DX9_CSpriteMgr() {
  ReleaseCurrentFile();
  m_Sprites.clear();
  m_ImageSets.clear();
  m_LoadQueue.clear();
  delete m_Sprite;
  m_Sprite = nullptr;
}

// The lambda runs once, on the first call, and connects the file manager. Device, sprite interface
// and texture folder are not set until Setup.
DX9_CSpriteMgr* GetSpriteMgr() {
  static DX9_CSpriteMgr* const instance = [] {
    static DX9_CSpriteMgr mgr;
    mgr.m_FileMgr = GetFileManager();
    return &mgr;
  }();
  return instance;
}

void DX9_CSpriteMgr::Setup(gpu::Device* device, gpu::Sprite* sprite, const std::string& textureFolder) {
  m_Device = device;
  // Passing the same interface again must not delete it, hence the comparison.
  if (m_Sprite != sprite) delete m_Sprite;
  m_Sprite = sprite;
  m_TexFolder = textureFolder;
  m_LoadQueue.clear();
  m_LoadState = 0;
}

// ---- sprite table ----

DX9_CSprite* DX9_CSpriteMgr::GetSprite(int32_t id) const {
  // Null stands for an id outside the table and also for an empty slot inside it, so callers need
  // one test for both.
  if (id < 0 || size_t(id) >= m_Sprites.size()) return nullptr;
  return m_Sprites[size_t(id)].get();
}

int32_t DX9_CSpriteMgr::FindSpriteDef(const std::string& setName, const std::string& layerName) const {
  for (size_t i = 0; i < m_Sprites.size(); ++i) {
    const DX9_CSprite* s = m_Sprites[i].get();
    if (s && s->m_SetName == setName && s->m_LayerName == layerName) return int32_t(i);
  }
  return -1;
}

// Returns the existing id when the pair is already defined. Otherwise the first empty slot is
// filled, which leaves all other ids as they were: with slots 0 and 2 taken and 1 empty, the new
// sprite gets id 1.
int32_t DX9_CSpriteMgr::AddSpriteDef(const std::string& setName, const std::string& layerName) {
  int32_t found = FindSpriteDef(setName, layerName);
  if (found >= 0) return found;
  auto s = std::make_unique<DX9_CSprite>();
  s->m_SetName = setName;
  s->m_LayerName = layerName;
  for (size_t i = 0; i < m_Sprites.size(); ++i)
    if (!m_Sprites[i]) {
      m_Sprites[i] = std::move(s);
      return int32_t(i);
    }
  m_Sprites.push_back(std::move(s));
  return int32_t(m_Sprites.size() - 1);
}

// The id is the table size before the call, since holes are not filled here. An empty slot still
// uses up an id, so definitions appended after it keep their numbering.
int32_t DX9_CSpriteMgr::AppendSpriteDef(const std::string& setName, const std::string& layerName, bool empty) {
  if (empty) {
    m_Sprites.push_back(nullptr);
  } else {
    auto s = std::make_unique<DX9_CSprite>();
    s->m_SetName = setName;
    s->m_LayerName = layerName;
    m_Sprites.push_back(std::move(s));
  }
  return int32_t(m_Sprites.size() - 1);
}

bool DX9_CSpriteMgr::PushLoadReq(const ReqSpriteLoad& r) {
  if (m_LoadQueue.size() >= size_t(kSpriteLoadQueueMax)) {
    ++m_DroppedLoadReqs;
    return false;
  }
  m_LoadQueue.push_back(r);
  return true;
}

bool DX9_CSpriteMgr::PushLoadReq(uint8_t kind, int32_t id) {
  ReqSpriteLoad r;
  r.kind = kind;
  r.id = id;
  return PushLoadReq(r);
}

// True means the id has a definition. The load itself happens later in LoadProc, and a request
// refused by a full queue shows only in m_DroppedLoadReqs.
bool DX9_CSpriteMgr::CreateSprite(int32_t id) {
  DX9_CSprite* s = GetSprite(id);
  if (!s) return false;
  ReqSpriteLoad r;
  // Joined without a separator, so m_TexFolder has to end in one.
  r.path = m_TexFolder + s->m_SetName;
  r.setName = s->m_SetName;
  r.layerName = s->m_LayerName;
  r.kind = 'S';
  r.id = id;
  PushLoadReq(r);
  return true;
}

void DX9_CSpriteMgr::ReleaseSprite(int32_t id) { PushLoadReq('R', id); }

// Deletes the current request only when the loader is done with it; one still being read stays
// untouched.
void DX9_CSpriteMgr::ReleaseCurrentFile() {
  File_Request* req = m_CurReq.fileReq;
  if (!req) return;
  if (req->IsDone()) {
    req->Delete();
    m_CurReq.fileReq = nullptr;
  }
}

bool DX9_CSpriteMgr::IsWaitingOnLoader() const {
  return m_LoadState == 3 && m_CurReq.fileReq && !m_CurReq.fileReq->IsDone();
}

void DX9_CSpriteMgr::ClearSprites() {
  m_Sprites.clear();
  // The slots are emptied but the vector keeps its length; state 5 fills empty slots again before
  // it appends.
  for (auto& e : m_ImageSets) e.reset();
  m_LoadQueue.clear();
  // A file still being read stays with its request until the loader is
  // done with it; state 3 then drops it.
  if (m_CurReq.fileReq && !m_CurReq.fileReq->IsDone()) {
    m_CurReq.cancelled = true;
    m_LoadState = 3;
    return;
  }
  ReleaseCurrentFile();
  m_CurReq = ReqSpriteLoad{};
  m_LoadState = 0;
}

// ---- image-set registry ----

int32_t DX9_CSpriteMgr::FindImageSet(const std::string& name) const {
  for (size_t i = 0; i < m_ImageSets.size(); ++i)
    if (m_ImageSets[i] && m_ImageSets[i]->name == name) return int32_t(i);
  return -1;
}

// The texture test matters: a released sprite keeps its m_ImageSetIdx but has no texture, and must
// not hold the document in memory.
bool DX9_CSpriteMgr::IsImageSetUsed(int32_t slot) const {
  for (const auto& s : m_Sprites)
    if (s && s->m_ImageSetIdx == slot && s->m_Texture) return true;
  return false;
}

// Callers first drop the sprite's texture or erase the sprite; otherwise that sprite would itself
// count as a user and the set would stay.
void DX9_CSpriteMgr::ReleaseImageSet(int32_t slot) {
  if (slot < 0 || size_t(slot) >= m_ImageSets.size() || !m_ImageSets[size_t(slot)]) return;
  if (IsImageSetUsed(slot)) return;
  m_ImageSets[size_t(slot)].reset();
}

// Binds a sprite to a layer of a document that is already registered, without reading a file.
// Every check comes before the first write, so a false return leaves the sprite as it was.
bool DX9_CSpriteMgr::BuildSprite(const std::string& setName, const std::string& layerName, int32_t id) {
  int32_t slot = FindImageSet(setName);
  if (slot < 0 || !m_ImageSets[size_t(slot)]->set) return false;
  const DX9_CImageSet* set = m_ImageSets[size_t(slot)]->set.get();
  int32_t layer = layerName.empty() ? 0 : set->FindLayer(layerName.c_str());
  if (layer < 0) return false;
  DX9_CSprite* s = GetSprite(id);
  if (!s) return false;
  const ImageLayer* l = set->GetLayer(layer);
  // The scaled size is cut to whole pixels and the pivot is half of that: width 101 at scale 0.5
  // gives 50.5, so 50, and a pivot of 25.
  const int32_t w = l ? int32_t(float(l->width) * set->m_ScaleX) : 0;
  const int32_t h = l ? int32_t(float(l->height) * set->m_ScaleY) : 0;
  // Must run before m_Kind and m_Texture change: DropTexture goes by the kind, and overwriting the
  // pointer would lose the sprite's own texture.
  if (s->m_Kind == kSpriteCaptured) s->DropTexture();
  s->m_Kind = kSpriteLayer;
  s->m_Texture = set->GetTexture(layer);
  s->m_LayerX = set->GetX(layer);
  s->m_LayerY = set->GetY(layer);
  s->m_Src = gpu::Rect{0, 0, w, h};
  s->m_PivotX = float(w) * 0.5f;
  s->m_PivotY = float(h) * 0.5f;
  s->m_Scale = 1.0f;
  s->m_ImageSetIdx = slot;
  s->m_LayerIdx = layer;
  return true;
}

// ---- the load pump ----

void DX9_CSpriteMgr::LoadProc() {
  // With nothing to do the slice is not spent. Otherwise one call may run several steps and
  // several requests; the clock is read only between steps, so a long decode can overrun the
  // slice.
  if (m_LoadQueue.empty() && m_LoadState == 0) return;
  const uint32_t t0 = plat::TimeGetTime();
  while (plat::TimeGetTime() - t0 < kSpriteLoadSliceMs) m_LoadState = ExecLoadReq();
}

int32_t DX9_CSpriteMgr::ExecLoadReq() {
  // A load in progress is finished before the next request is popped, because m_CurReq holds just
  // one. 'R' and 'E' complete within this call and return to state 0.
  if (m_LoadState != 0) return StepLoad();
  if (m_LoadQueue.empty()) return 0;
  m_CurReq = std::move(m_LoadQueue.front());
  m_LoadQueue.pop_front();
  switch (m_CurReq.kind) {
    case 'S':
      return 1;
    case 'R':
      if (DX9_CSprite* s = GetSprite(m_CurReq.id)) {
        int32_t slot = s->m_ImageSetIdx;
        s->DropTexture();  // a captured texture is the sprite's own: released, not lost
        ReleaseImageSet(slot);
      }
      return 0;
    case 'E':
      if (DX9_CSprite* s = GetSprite(m_CurReq.id)) {
        // Read before the reset destroys the sprite. The reset in turn comes before
        // ReleaseImageSet, so that this sprite no longer counts as a user.
        int32_t slot = s->m_ImageSetIdx;
        m_Sprites[size_t(m_CurReq.id)].reset();
        ReleaseImageSet(slot);
      }
      return 0;
    default:
      return 0;
  }
}

int32_t DX9_CSpriteMgr::StepLoad() {
  ReqSpriteLoad& r = m_CurReq;
  switch (m_LoadState) {
    case 1: {
      r.loadType = 1;
      DX9_CSprite* s = GetSprite(r.id);
      if (s && s->m_Texture) return 0;
      // Further sprites of a registered document end here: two layers of one file cost a single
      // read.
      if (BuildSprite(r.setName, r.layerName, r.id)) return 0;
      // The document is registered already: reading it again would only
      // register a second copy. What failed is the layer (or the slot).
      int32_t slot = FindImageSet(r.setName);
      if (slot >= 0 && m_ImageSets[size_t(slot)]->set) {
        if (s) PushLoadReq('E', r.id);
        return 0;
      }
      return 2;
    }
    case 2:
      // A null request ends the load, leaving the sprite defined but without a texture.
      r.fileReq = m_FileMgr ? m_FileMgr->Request(1, r.path) : nullptr;
      ++m_FileReads;
      return r.fileReq ? 3 : 0;
    case 3: {
      File_Request* req = r.fileReq;
      if (!req) return 0;
      // Returning 3 keeps the state, so the next step polls the same request again.
      if (!req->IsDone()) return 3;
      if (r.cancelled || !req->data) {
        req->Delete();
        r.fileReq = nullptr;
        return 0;
      }
      return 4;
    }
    case 4:
      if (r.loadType == 1) return 5;
      r.fileReq->Delete();
      r.fileReq = nullptr;
      return 0;
    case 5: {
      File_Request* req = r.fileReq;
      // Cleared at once, since the request is deleted below and ReleaseCurrentFile must not find
      // it a second time.
      r.fileReq = nullptr;
      int32_t slot = FindImageSet(r.setName);
      if (slot < 0) {
        auto set = std::make_unique<DX9_CImageSet>();
        // The file's bytes are deleted with the request right after this, so the set cannot keep
        // pointers into them.
        bool ok = req && set->Create(m_Device, req->data.get(), req->size);
        if (req) req->Delete();
        // A refused document ends like an unreadable one: no texture.
        if (!ok) return 0;
        auto entry = std::make_unique<ImageSetEntry>();
        entry->name = r.setName;
        entry->set = std::move(set);
        for (size_t i = 0; i < m_ImageSets.size() && slot < 0; ++i)
          if (!m_ImageSets[i]) {
            m_ImageSets[i] = std::move(entry);
            slot = int32_t(i);
          }
        if (slot < 0) {
          m_ImageSets.push_back(std::move(entry));
          slot = int32_t(m_ImageSets.size() - 1);
        }
      } else if (req) {
        req->Delete();
      }
      // The document loaded but the layer or the sprite slot is missing. The set goes unless
      // another sprite uses it, and the sprite is queued for erasing.
      if (!BuildSprite(r.setName, r.layerName, r.id)) {
        ReleaseImageSet(slot);
        PushLoadReq('E', r.id);
      }
      return 0;
    }
    default:
      return 0;
  }
}

// ---- draw requests ----

bool DX9_CSpriteMgr::AddReqSprite(int32_t id, float x, float y, float z, uint32_t colour, float rotation,
                                  float scaleX, float scaleY) {
  ReqSprite* r = m_Req.Append();
  if (!r) return false;
  r->id = id;
  r->x = x;
  r->y = y;
  r->z = z;
  r->colour = colour;
  r->rotation = rotation;
  r->scaleX = scaleX;
  r->scaleY = scaleY;
  r->centre = 0;
  // Shifts the sprite by its m_LayerX and m_LayerY, so x and y are an offset from the layer's own
  // place.
  r->layerOffset = 1;
  r->posOnly = 0;
  return true;
}

bool DX9_CSpriteMgr::AddReqSpritePos(int32_t id, float x, float y, float z, uint32_t colour) {
  ReqSprite* r = m_Req.Append();
  if (!r) return false;
  r->id = id;
  r->x = x;
  r->y = y;
  r->z = z;
  r->colour = colour;
  r->posOnly = 1;
  return true;
}

// Digits come out lowest first and are then reversed behind the sign: -205 gives 11, 2, 0, 5 and
// returns 4. The do loop makes 0 yield one digit.
int32_t DX9_CSpriteMgr::GetDigits(int32_t value, int32_t out[12]) {
  // 64 bits, because negating the smallest int32_t overflows 32; its ten digits and sign take 11
  // of the 12 places.
  int64_t v = value;
  int32_t n = 0;
  if (v < 0) {
    out[n++] = 11;
    v = -v;
  }
  int32_t digits[11];
  int32_t k = 0;
  do {
    digits[k++] = int32_t(v % 10);
    v /= 10;
  } while (v > 0);
  while (k > 0) out[n++] = digits[--k];
  return n;
}

float DX9_CSpriteMgr::AddReqNumber(int32_t value, int32_t firstGlyph, float x, float y, float z) {
  int32_t glyphs[12];
  const int32_t n = GetDigits(value, glyphs);
  // Right-aligned: the last glyph stands at x. For -205 at x = 100 the glyphs go to 64, 76, 88 and
  // 100, and the return value is 112 whatever the length.
  float gx = x - 12.0f * float(n - 1);
  for (int32_t i = 0; i < n; ++i, gx += 12.0f) {
    // A font id near the top of the range has no glyph sprites past it.
    const int64_t glyph = int64_t(firstGlyph) + glyphs[i];
    if (glyph > INT32_MAX) continue;
    AddReqSprite(int32_t(glyph), gx, y, z, 0xFFFFFFFF, 0.0f, 1.0f, 1.0f);
  }
  return x + 12.0f;
}

plat::Matrix DX9_CSpriteMgr::RequestTransform(const ReqSprite& r, const DX9_CSprite& s) const {
  plat::Matrix m;
  // Position-only requests skip the screen scale too, so their x and y are final coordinates.
  if (r.posOnly) {
    plat::MatrixTranslation(&m, r.x, r.y, 0);
    return m;
  }
  plat::Matrix t;
  plat::MatrixScaling(&m, r.scaleX, r.scaleY, 1);
  if (r.centre) {
    // The shift follows the scaling, so the pivot is scaled as well: pivot 50 at scale 2 moves by
    // -100. It precedes the rotation, which then turns about the pivot instead of the corner.
    plat::MatrixTranslation(&t, -s.m_PivotX * r.scaleX, -s.m_PivotY * r.scaleY, 0);
    plat::MatrixMultiply(&m, &m, &t);
  }
  plat::MatrixRotationZ(&t, r.rotation * 3.1415927f / 180.0f);
  plat::MatrixMultiply(&m, &m, &t);
  plat::MatrixTranslation(&t, r.x, r.y, 0);
  plat::MatrixMultiply(&m, &m, &t);
  if (r.layerOffset) {
    plat::MatrixTranslation(&t, float(s.m_LayerX), float(s.m_LayerY), 0);
    plat::MatrixMultiply(&m, &m, &t);
  }
  // Last, so that positions and layer offsets are scaled along with the size: x = 100 at screen
  // scale 1.5 lands on 150.
  plat::MatrixScaling(&t, m_ScreenScaleX, m_ScreenScaleY, 1);
  plat::MatrixMultiply(&m, &m, &t);
  return m;
}

bool DX9_CSpriteMgr::DrawReq(const ReqSprite* r) {
  if (!r) return false;
  DX9_CSprite* s = GetSprite(r->id);
  if (!s) return false;
  // A sprite that is still loading draws nothing yet counts as handled; false is kept for a null
  // request or an id without a sprite.
  if (!s->m_Texture || !m_Sprite) return true;
  m_Sprite->SetTransform(RequestTransform(*r, *s));
  m_Sprite->Draw(s->m_Texture, &s->m_Src, nullptr, nullptr, r->colour);
  return true;
}

void DX9_CSpriteMgr::DrawBack() {
  if (!m_Sprite) return;
  m_Sprite->Begin(gpu::kSpriteAlphaBlend | gpu::kSpriteSortDepthFrontToBack);
  for (int32_t i = 0; i < m_Req.Count(); ++i)
    if (m_Req[i].z < 0.0f) DrawReq(&m_Req[i]);
  m_Sprite->End();
}

// Submits depths from 0 up to 1, then from 1 up to 2, each in the order of appending. Negative
// depths belong to DrawBack, and a depth of 2 or more is drawn by neither.
void DX9_CSpriteMgr::DrawFront() {
  if (!m_Sprite) return;
  m_Sprite->Begin(gpu::kSpriteAlphaBlend | gpu::kSpriteSortDepthFrontToBack);
  for (int32_t i = 0; i < m_Req.Count(); ++i)
    if (m_Req[i].z >= 0.0f && m_Req[i].z < 1.0f) DrawReq(&m_Req[i]);
  for (int32_t i = 0; i < m_Req.Count(); ++i)
    if (m_Req[i].z >= 1.0f && m_Req[i].z < 2.0f) DrawReq(&m_Req[i]);
  m_Sprite->End();
}
