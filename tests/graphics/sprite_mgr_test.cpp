/*
 * Drives the sprite manager through its two halves: loading and drawing. Definitions pair a
 * document with a layer name and get an id; create and release calls queue requests, which the
 * load steps carry out later, so the tests pump before looking at textures. Sprites of one
 * document share an image set that lives as long as one of them uses it. Draw requests collect in
 * a separate list, and the back and front passes turn them into recorded batches whose order and
 * transforms are checked.
 */
#include "graphics/sprite_mgr.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "graphics/image_set.h"
#include "tests/graphics/g2d_fixture.h"

using g2dtest::Solid;
using g2dtest::SpriteWorld;

namespace {

// Compares whole lines, so the sizes in a recorded call have to match as well.
int Count(const std::vector<std::string>& calls, const std::string& line) {
  return int(std::count(calls.begin(), calls.end(), line));
}

TEST(SpriteMgr, DefinitionsShareIdsAndReuseEmptySlots) {
  SpriteWorld w;
  DX9_CSpriteMgr& m = w.mgr;
  // The stage loader's form: a sprite, an empty slot, a sprite of layer "".
  EXPECT_EQ(m.AppendSpriteDef("a.psd", "one"), 0);
  // This entry takes up an id but holds no sprite, which keeps the ids after it in step with their
  // position.
  EXPECT_EQ(m.AppendSpriteDef("", "", true), 1);
  EXPECT_EQ(m.AppendSpriteDef("b.psd", ""), 2);
  EXPECT_EQ(m.GetSprite(1), nullptr);
  // Adding first looks for the same document and layer, giving 0 here. A new pair takes the empty
  // slot, so "fade.psd" gets 1, and with no slot left "A.psd" goes to the end as 3.
  EXPECT_EQ(m.AddSpriteDef("a.psd", "one"), 0);
  EXPECT_EQ(m.AddSpriteDef("fade.psd", ""), 1);
  EXPECT_EQ(m.AddSpriteDef("fade.psd", ""), 1);
  EXPECT_EQ(m.AddSpriteDef("A.psd", "one"), 3);  // case-sensitive
  EXPECT_EQ(m.FindSpriteDef("b.psd", ""), 2);
  EXPECT_EQ(m.FindSpriteDef("b.psd", "x"), -1);
  EXPECT_EQ(m.GetSprite(-1), nullptr);
  EXPECT_EQ(m.GetSprite(4), nullptr);
  // An id outside the table is turned down at once and leaves nothing in the queue.
  EXPECT_FALSE(m.CreateSprite(9));
  EXPECT_TRUE(m.m_LoadQueue.empty());
  m.ClearSprites();
  EXPECT_EQ(m.AddSpriteDef("b.psd", ""), 0);
}

TEST(SpriteMgr, OneReadPerDocumentReleaseAndReload) {
  SpriteWorld w;
  w.WritePsd("doc.psd", {tools::PsdLayerFromArgb("one", 200, 50, 10, 10, Solid(10, 10, 0xFF0000FF), 1),
                         tools::PsdLayerFromArgb("two", 0, 0, 4, 4, Solid(4, 4, 0xFF00FF00), 0)});
  DX9_CSpriteMgr& m = w.mgr;
  int a = m.AddSpriteDef("doc.psd", "one"), b = m.AddSpriteDef("doc.psd", "two"),
      c = m.AddSpriteDef("doc.psd", "");
  ASSERT_TRUE(m.CreateSprite(a));
  ASSERT_TRUE(m.CreateSprite(b));
  ASSERT_TRUE(m.CreateSprite(c));
  w.Pump();
  // Three requests for one document cost one read, as the later ones find its image set
  // registered.
  EXPECT_EQ(m.m_FileReads, 1u);
  for (int id : {a, b, c}) ASSERT_NE(m.GetSprite(id)->m_Texture, nullptr) << id;
  const DX9_CSprite* sa = m.GetSprite(a);
  EXPECT_EQ(sa->m_Kind, kSpriteLayer);
  EXPECT_EQ(sa->m_LayerX, 200);
  EXPECT_EQ(sa->m_LayerY, 50);
  EXPECT_EQ(sa->m_Src.right, 10);
  EXPECT_EQ(sa->m_Src.bottom, 10);
  EXPECT_FLOAT_EQ(sa->m_PivotX, 5);
  // An empty layer name stands for the first layer, so c shares layer 0 with a.
  EXPECT_EQ(m.GetSprite(c)->m_LayerIdx, 0);
  EXPECT_EQ(m.GetSprite(b)->m_LayerIdx, 1);
  // The slot number is kept so that the set can still be looked up after its sprites are released.
  const int32_t slot = sa->m_ImageSetIdx;
  ASSERT_GE(slot, 0);

  // A loaded sprite is not read again.
  m.CreateSprite(a);
  // The request is still taken from the queue and counts as a step; the second call finds the
  // queue empty. The read count of 2 further down confirms that nothing was read here.
  EXPECT_EQ(m.ExecLoadReq(), 1);
  EXPECT_EQ(m.ExecLoadReq(), 0);

  m.ReleaseSprite(a);
  m.ReleaseSprite(c);
  w.Pump();
  EXPECT_NE(m.GetSprite(a), nullptr);  // definition kept
  EXPECT_EQ(m.GetSprite(a)->m_Texture, nullptr);
  EXPECT_NE(m.m_ImageSets[size_t(slot)], nullptr);  // b still uses it
  m.ReleaseSprite(b);
  w.Pump();
  EXPECT_EQ(m.m_ImageSets[size_t(slot)], nullptr);
  m.CreateSprite(b);
  w.Pump();
  // The set was freed with its last user, so this load has to read the file a second time.
  EXPECT_EQ(m.m_FileReads, 2u);
  EXPECT_NE(m.GetSprite(b)->m_Texture, nullptr);
  EXPECT_EQ(std::count_if(m.m_ImageSets.begin(), m.m_ImageSets.end(), [](auto& e) { return e != nullptr; }), 1);
}

TEST(SpriteMgr, MissingLayersAndFilesAndRefusedDocuments) {
  SpriteWorld w;
  w.WritePsd("doc.psd", {tools::PsdLayerFromArgb("one", 0, 0, 2, 2, Solid(2, 2, ~0u), 1)});
  ASSERT_TRUE(w.dir.Write("tex/bad.psd", std::vector<uint8_t>{'8', 'B', 'P', 'S', 0, 1}));
  DX9_CSpriteMgr& m = w.mgr;
  int missing = m.AddSpriteDef("doc.psd", "nope");
  int gone = m.AddSpriteDef("absent.psd", "");
  int bad = m.AddSpriteDef("bad.psd", "");
  m.CreateSprite(missing);
  m.CreateSprite(gone);
  m.CreateSprite(bad);
  w.Pump();
  // A readable document without the named layer erases the definition. An absent or refused
  // document keeps the definition, and just the texture is missing.
  EXPECT_EQ(m.GetSprite(missing), nullptr);  // erased
  ASSERT_NE(m.GetSprite(gone), nullptr);     // silently without texture
  EXPECT_EQ(m.GetSprite(gone)->m_Texture, nullptr);
  ASSERT_NE(m.GetSprite(bad), nullptr);
  EXPECT_EQ(m.GetSprite(bad)->m_Texture, nullptr);
  // The erase freed the set nothing uses.
  EXPECT_EQ(std::count_if(m.m_ImageSets.begin(), m.m_ImageSets.end(), [](auto& e) { return e != nullptr; }), 0);

  // With the document registered, a missing layer erases without a read.
  int one = m.AddSpriteDef("doc.psd", "one");
  m.CreateSprite(one);
  w.Pump();
  // The counter runs on from the loads above, so the check compares against its value here.
  const uint32_t reads = m.m_FileReads;
  int missing2 = m.AddSpriteDef("doc.psd", "nope2");
  m.CreateSprite(missing2);
  w.Pump();
  EXPECT_EQ(m.m_FileReads, reads);
  EXPECT_EQ(m.GetSprite(missing2), nullptr);
  EXPECT_EQ(std::count_if(m.m_ImageSets.begin(), m.m_ImageSets.end(), [](auto& e) { return e != nullptr; }), 1);
}

TEST(SpriteMgr, PumpSliceAndQueueBound) {
  SpriteWorld w;
  DX9_CSpriteMgr& m = w.mgr;
  const uint32_t before = w.clock.Peek();
  m.LoadProc();  // nothing queued: returns at once
  // The clock moves on while a slice runs, so an unchanged value shows that no slice was started.
  EXPECT_EQ(w.clock.Peek(), before);

  w.WritePsd("doc.psd", {tools::PsdLayerFromArgb("one", 0, 0, 2, 2, Solid(2, 2, ~0u), 1)});
  int id = m.AddSpriteDef("doc.psd", "one");
  m.CreateSprite(id);
  w.Pump();
  m.CreateSprite(id);  // registered and loaded: built in the first steps
  const uint32_t t = w.clock.Peek();
  m.LoadProc();
  EXPECT_FALSE(m.IsLoading());
  EXPECT_GE(w.clock.Peek() - t, 12u);  // the slice runs out its 12 ms

  // Releases are queued, not carried out here. With the queue empty at the start, the last two of
  // these find it full and are counted as dropped.
  for (int i = 0; i < kSpriteLoadQueueMax + 2; ++i) m.ReleaseSprite(id);
  EXPECT_EQ(int(m.m_LoadQueue.size()), kSpriteLoadQueueMax);
  EXPECT_EQ(m.m_DroppedLoadReqs, 2u);
}

TEST(SpriteMgr, ClearSpritesKeepsAnInFlightReadUntilDone) {
  SpriteWorld w;
  DX9_CSpriteMgr& m = w.mgr;
  int id = m.AddSpriteDef("doc.psd", "");
  m.CreateSprite(id);
  // Two requests are needed: one is moved into flight by hand below, the other stays queued for
  // the clear to remove.
  m.CreateSprite(id);
  m.m_CurReq = m.m_LoadQueue.front();
  m.m_LoadQueue.pop_front();
  auto* req = new File_Request;  // a read the loader has not finished
  m.m_CurReq.fileReq = req;
  // Together with an unfinished file request, this state makes the manager wait on the loader.
  m.m_LoadState = 3;
  m.ClearSprites();
  EXPECT_TRUE(m.m_LoadQueue.empty());
  EXPECT_TRUE(m.IsLoading());
  m.LoadProc();
  // The request must outlive the clear, because the loader could still write to it until it is
  // marked done.
  EXPECT_TRUE(m.IsLoading());
  EXPECT_TRUE(m.IsWaitingOnLoader());
  req->data = File_TryAlloc(4);
  req->size = 4;
  // Data and size are filled in first, since the mark is what lets the manager take the request
  // over.
  req->MarkDone();
  EXPECT_FALSE(m.IsWaitingOnLoader());  // done: the next step goes on
  m.LoadProc();  // dropped, deleted (ASan would see a leak otherwise)
  EXPECT_FALSE(m.IsLoading());
  EXPECT_EQ(m.GetSprite(0), nullptr);
}

TEST(SpriteMgr, CapturedTexturesGoWithTheirSprite) {
  SpriteWorld w;
  DX9_CSpriteMgr& m = w.mgr;
  // Gives a sprite a render target directly, with no document or image set behind it, so releasing
  // the texture falls to the sprite itself.
  auto capture = [&](int id) {
    DX9_CSprite* s = m.GetSprite(id);
    s->m_Kind = kSpriteCaptured;
    s->m_Texture = gpu::CreateTexture(&w.dev, 4, 4, 1, gpu::kUsageRenderTarget, gpu::Format::A8R8G8B8,
                                      gpu::Pool::Default);
  };
  int a = m.AddSpriteDef("capture.psd", ""), b = m.AddSpriteDef("x.psd", "");
  capture(a);
  capture(b);
  w.dev.ClearCalls();
  m.ReleaseSprite(a);
  // An 'E' request erases the whole sprite, while the release above drops the texture and keeps
  // the definition and its kind.
  m.PushLoadReq('E', b);
  w.Pump();
  EXPECT_EQ(Count(w.dev.Calls(), "ReleaseTexture 4 4"), 2);
  EXPECT_EQ(m.GetSprite(a)->m_Texture, nullptr);
  EXPECT_EQ(m.GetSprite(a)->m_Kind, kSpriteCaptured);
  EXPECT_EQ(m.GetSprite(b), nullptr);
}

// ---- draw requests ----

struct DrawWorld : SpriteWorld {
  int tile = -1, offset = -1;
  DrawWorld() {
    WritePsd("d.psd", {tools::PsdLayerFromArgb("tile", 0, 0, 64, 32, Solid(64, 32, ~0u), 1),
                       tools::PsdLayerFromArgb("offset", 200, 50, 8, 8, Solid(8, 8, ~0u), 1)});
    tile = mgr.AddSpriteDef("d.psd", "tile");
    offset = mgr.AddSpriteDef("d.psd", "offset");
    mgr.CreateSprite(tile);
    mgr.CreateSprite(offset);
    // The sprites have no textures until the queue has run, so this comes before any drawing.
    Pump();
  }
  // Needs at least one recorded batch, as it takes the last one.
  const std::vector<gpu::SpriteDrawRecord>& Last() { return batch()->Batches().back().draws; }
};

TEST(SpriteDraw, PassesByDepthInRequestOrder) {
  DrawWorld w;
  DX9_CSpriteMgr& m = w.mgr;
  m.AddReqSprite(w.tile, 0, 0, 1.0f, 0xFF000001, 0, 1, 1);
  m.AddReqSprite(w.tile, 0, 0, -0.5f, 0xFF000002, 0, 1, 1);
  m.AddReqSprite(w.tile, 0, 0, 0.5f, 0xFF000003, 0, 1, 1);
  m.AddReqSprite(w.tile, 0, 0, 2.0f, 0xFF000004, 0, 1, 1);
  m.AddReqSprite(w.tile, 0, 0, 0.0f, 0xFF000005, 0, 1, 1);
  m.AddReqSprite(99, 0, 0, 0.0f, 0xFF000006, 0, 1, 1);  // no such sprite: skipped
  m.AddReqSprite(w.tile, 0, 0, 1.5f, 0xFF000007, 0, 1, 1);
  // The back pass takes depths below 0. The front pass takes 0 up to 1, then 1 up to 2, and keeps
  // request order within each: 0.5 comes before 0.0. Depth 2.0 falls in neither pass.
  m.DrawBack();
  m.DrawFront();
  ASSERT_EQ(w.batch()->Batches().size(), 2u);
  auto colours = [](const gpu::Sprite::Batch& b) {
    std::vector<uint32_t> c;
    // The low byte of the colour serves as a tag that tells which request a draw came from.
    for (auto& d : b.draws) c.push_back(d.colour & 0xFF);
    return c;
  };
  EXPECT_EQ(w.batch()->Batches()[0].flags, 0x50u);
  EXPECT_EQ(colours(w.batch()->Batches()[0]), (std::vector<uint32_t>{2}));
  EXPECT_EQ(colours(w.batch()->Batches()[1]), (std::vector<uint32_t>{3, 5, 1, 7}));
  EXPECT_FALSE(m.DrawReq(&m.m_Req[5]));
}

TEST(SpriteDraw, TransformsScaleOffsetRotation) {
  DrawWorld w;
  DX9_CSpriteMgr& m = w.mgr;
  m.SetScreenScale(0.5f, 0.5f);
  m.AddReqSprite(w.tile, 1280, 720, 0.5f, ~0u, 0, 1, 1);
  m.AddReqSpritePos(w.tile, 100, 100, 0.5f, ~0u);
  m.AddReqSprite(w.offset, 0, 0, 0.5f, ~0u, 0, 1, 1);
  // Scaling comes before rotation: the corner (64, 0) goes to (128, 0), turns to (0, 128) and is
  // halved to 64 below the origin. Rotating first would leave it 32 below.
  m.AddReqSprite(w.tile, 10, 20, 0.5f, ~0u, 90, 2, 1);
  m.DrawFront();
  const auto& d = w.Last();
  ASSERT_EQ(d.size(), 4u);
  struct Case {
    size_t draw;
    float x, y, wantX, wantY;
  } cases[] = {
      {0, 0, 0, 640, 360},        // design (1280, 720) at half scale
      {1, 0, 0, 100, 100},        // position-only: screen pixels
      {1, 64, 32, 164, 132},
      {2, 0, 0, 100, 25},         // layer at (200, 50), half scale
      {3, 0, 0, 5, 10},           // rotation about the top-left corner
      {3, 64, 0, 5, 10 + 64},     // x axis turned down, scaled 2 then halved
      {3, 0, 32, 5 - 16, 10},
  };
  for (const Case& c : cases) {
    plat::Vec2 p = gpu::SpritePoint(d[c.draw], c.x, c.y);
    EXPECT_NEAR(p.x, c.wantX, 1e-3) << c.draw << " " << c.x << "," << c.y;
    EXPECT_NEAR(p.y, c.wantY, 1e-3) << c.draw << " " << c.x << "," << c.y;
  }
  EXPECT_EQ(d[0].src.right, 64);
  EXPECT_EQ(d[0].src.bottom, 32);
}

TEST(SpriteDraw, NumbersAndTheListBound) {
  SpriteWorld w;
  DX9_CSpriteMgr& m = w.mgr;
  // The position is that of the last digit, with the others 12 apart to its left; the result is
  // where the next glyph would go, 100 + 12. Glyph ids are the font id plus the digit, or plus 11
  // for the minus sign.
  EXPECT_FLOAT_EQ(m.AddReqNumber(-45, 100, 100, 7, 0.5f), 112);
  ASSERT_EQ(m.m_Req.Count(), 3);
  const int32_t ids[] = {111, 104, 105};
  const float xs[] = {76, 88, 100};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(m.m_Req[i].id, ids[i]);
    EXPECT_FLOAT_EQ(m.m_Req[i].x, xs[i]);
    EXPECT_FLOAT_EQ(m.m_Req[i].y, 7);
    EXPECT_EQ(m.m_Req[i].layerOffset, 1);
  }
  m.ClearReq();
  m.AddReqNumber(0, 0, 50, 0, 0);
  ASSERT_EQ(m.m_Req.Count(), 1);
  EXPECT_EQ(m.m_Req[0].id, 0);
  int32_t g[12];
  // The smallest value has no positive counterpart in 32 bits, yet must give a sign and all ten
  // digits.
  EXPECT_EQ(DX9_CSpriteMgr::GetDigits(INT32_MIN, g), 11);
  EXPECT_EQ(g[0], 11);
  EXPECT_EQ(g[1], 2);
  EXPECT_EQ(g[10], 8);
  // A font id at the top of the range queues only the glyphs that have an id.
  m.ClearReq();
  m.AddReqNumber(-123, INT32_MAX - 2, 0, 0, 0);
  // The minus sign (+11) and the 3 would pass the largest id and are left out; 1 and 2 just fit.
  ASSERT_EQ(m.m_Req.Count(), 2);
  EXPECT_EQ(m.m_Req[0].id, INT32_MAX - 1);
  EXPECT_EQ(m.m_Req[1].id, INT32_MAX);

  m.ClearReq();
  // No sprite 0 is defined here: ids are not checked when queued, so the size of the list is the
  // limit being tested.
  for (int i = 0; i < kSpriteReqMax; ++i) ASSERT_TRUE(m.AddReqSpritePos(0, 0, 0, 0, 0));
  EXPECT_FALSE(m.AddReqSprite(0, 0, 0, 0, 0, 0, 1, 1));
  EXPECT_EQ(m.m_Req.Count(), kSpriteReqMax);
}

}  // namespace
