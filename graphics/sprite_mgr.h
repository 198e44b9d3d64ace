// The game's 2D sprites. A sprite is one layer of a Photoshop document,
// named by the document (its image-set name) and the layer; its id is its
// slot in the sprite table. Loading is requested by id and runs on the
// file manager's channel 1 and, within 12 ms a frame, on the main thread.
// Draw requests collect per frame and are drawn in a back and a front batch.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "graphics/req_list.h"
#include "platform/gpu.h"

namespace gpu {
class Device;
class Sprite;
class Texture;
}  // namespace gpu
class DX9_CImageSet;
class File_Manager;
struct File_Request;

struct ImageSetEntry {
  std::string name;  // the name the document was requested under ("fade.psd")
  std::unique_ptr<DX9_CImageSet> set;
  ImageSetEntry();
  ~ImageSetEntry();
};

// Kinds of a sprite.
inline constexpr int32_t kSpriteDefined = 0;
inline constexpr int32_t kSpriteLayer = 1;
inline constexpr int32_t kSpriteCaptured = 4;

class DX9_CSprite {
 public:
  DX9_CSprite() = default;
  ~DX9_CSprite();  // a captured texture goes with its sprite
  DX9_CSprite(const DX9_CSprite&) = delete;
  DX9_CSprite& operator=(const DX9_CSprite&) = delete;
  // Releases a captured texture and forgets any texture (kind stays).
  void DropTexture();

  std::string m_SetName;
  std::string m_LayerName;  // "" stands for layer 0
  int32_t m_Kind = kSpriteDefined;
  gpu::Texture* m_Texture = nullptr;  // kind 1: the image set's; kind 4: the sprite's own
  int32_t m_LayerX = 0, m_LayerY = 0;
  gpu::Rect m_Src;
  float m_PivotX = 0, m_PivotY = 0;
  float m_Scale = 1.0f;
  int32_t m_ImageSetIdx = -1;
  int32_t m_LayerIdx = -1;
};

struct ReqSpriteLoad {
  std::string path;
  std::string setName;
  std::string layerName;
  uint8_t kind = 0;  // 'S' load, 'R' release, 'E' erase
  int32_t id = -1;
  File_Request* fileReq = nullptr;
  int32_t loadType = 0;
  bool cancelled = false;  // ClearSprites ran while its file was in flight
};

struct ReqSprite {
  int32_t id = -1;
  float x = 0, y = 0, z = 0;
  uint32_t colour = 0xFFFFFFFF;
  float rotation = 0;
  float scaleX = 1, scaleY = 1;
  uint8_t centre = 0;
  uint8_t layerOffset = 0;
  uint8_t posOnly = 0;
};

inline constexpr int32_t kSpriteLoadQueueMax = 2048;
inline constexpr int32_t kSpriteReqMax = 2048;
inline constexpr uint32_t kSpriteLoadSliceMs = 12;

class DX9_CSpriteMgr {
 public:
  DX9_CSpriteMgr();
  ~DX9_CSpriteMgr();
  DX9_CSpriteMgr(const DX9_CSpriteMgr&) = delete;
  DX9_CSpriteMgr& operator=(const DX9_CSpriteMgr&) = delete;

  // Start-up: device, sprite interface (owned from here on), texture folder.
  void Setup(gpu::Device* device, gpu::Sprite* sprite, const std::string& textureFolder);

  DX9_CSprite* GetSprite(int32_t id) const;
  int32_t AddSpriteDef(const std::string& setName, const std::string& layerName);
  int32_t FindSpriteDef(const std::string& setName, const std::string& layerName) const;
  // Appends a definition without searching (the stage loader); "" set name
  // and `empty` make an empty slot. Returns the id.
  int32_t AppendSpriteDef(const std::string& setName, const std::string& layerName, bool empty = false);
  bool CreateSprite(int32_t id);
  void ReleaseSprite(int32_t id);
  void ClearSprites();
  void LoadProc();
  int32_t ExecLoadReq();
  bool IsLoading() const { return !m_LoadQueue.empty() || m_LoadState != 0; }
  // The load step waits on the file loader, which is still reading.
  bool IsWaitingOnLoader() const;

  // The checked append of the load queue: false (dropped) when it is full.
  bool PushLoadReq(const ReqSpriteLoad& r);
  bool PushLoadReq(uint8_t kind, int32_t id);

  int32_t FindImageSet(const std::string& name) const;
  bool IsImageSetUsed(int32_t slot) const;
  void ReleaseImageSet(int32_t slot);
  bool BuildSprite(const std::string& setName, const std::string& layerName, int32_t id);

  // Draw requests.
  bool AddReqSprite(int32_t id, float x, float y, float z, uint32_t colour, float rotation, float scaleX,
                    float scaleY);
  bool AddReqSpritePos(int32_t id, float x, float y, float z, uint32_t colour);
  float AddReqNumber(int32_t value, int32_t firstGlyph, float x, float y, float z);
  // Glyphs of a value: 11 is the minus sign.
  static int32_t GetDigits(int32_t value, int32_t out[12]);
  void ClearReq() { m_Req.Clear(); }
  void DrawBack();
  void DrawFront();
  bool DrawReq(const ReqSprite* r);
  void SetScreenScale(float sx, float sy) {
    m_ScreenScaleX = sx;
    m_ScreenScaleY = sy;
  }
  // Sprite transform of a request (as DrawReq sets it).
  plat::Matrix RequestTransform(const ReqSprite& r, const DX9_CSprite& s) const;

  gpu::Device* m_Device = nullptr;
  gpu::Sprite* m_Sprite = nullptr;  // owned
  File_Manager* m_FileMgr = nullptr;
  std::string m_TexFolder;
  std::vector<std::unique_ptr<ImageSetEntry>> m_ImageSets;
  std::vector<std::unique_ptr<DX9_CSprite>> m_Sprites;
  std::deque<ReqSpriteLoad> m_LoadQueue;
  ReqSpriteLoad m_CurReq;
  int32_t m_LoadState = 0;
  ReqList<ReqSprite, kSpriteReqMax> m_Req;
  float m_ScreenScaleX = 1.0f, m_ScreenScaleY = 1.0f;

  uint32_t m_FileReads = 0;       // documents requested from the file manager
  uint32_t m_DroppedLoadReqs = 0;  // load requests the full queue refused

 private:
  int32_t StepLoad();
  void ReleaseCurrentFile();
};

DX9_CSpriteMgr* GetSpriteMgr();
