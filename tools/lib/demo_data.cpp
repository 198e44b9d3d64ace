/*
 * Builds the demo game's data in memory and delivers it as an archive on disk, a list of files or
 * the stage bytes alone. BuildDemo is the core: it registers textures and pictures in a
 * DemoBuilder, then the cast, then the scenes that place it, setting flow values along the way,
 * and finishes with the builder's own check. The steps pass each other indices, handed out by the
 * builder and collected in DemoCast and DemoIds, so a thing has to be registered before another
 * can refer to it. MakeDemoFiles and MakeDemoStage wrap BuildDemo, and WriteDemo writes the result
 * out.
 */
#include "tools/lib/demo_data.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "game/game_main.h"
#include "platform/files.h"
#include "platform/math.h"
#include "tools/lib/demo_art.h"
#include "tools/lib/demo_builder.h"
#include "tools/lib/demo_cast.h"
#include "tools/lib/demo_canvas.h"
#include "tools/lib/demo_hud.h"
#include "tools/lib/demo_screens.h"
#include "tools/lib/demo_screens_ending.h"
#include "tools/lib/demo_screens_options.h"
#include "tools/lib/demo_stages.h"
#include "tools/lib/effect_writer.h"
#include "tools/lib/model_writer.h"
#include "tools/lib/ogg_writer.h"
#include "tools/lib/psd_writer.h"
#include "tools/lib/stg_writer.h"
#include "tools/lib/system_images.h"

namespace tools {

namespace {

constexpr uint32_t kBrass = kDemoBrass;
constexpr uint32_t kBrassDark = kDemoBrassDark;
constexpr uint32_t kCream = kDemoCream;
// Where the destroyed ending's wreck burns (world units; the view's centre
// is 0, 0): low on the right, below the words and the final score.
constexpr float kWreckX = 10.5f, kWreckY = -7.0f, kWreckZ = -6.0f;

// Paints the whole 1280 x 720 canvas, background included. The layer name "logo" is the one
// AddFrontEnd asks b.Picture for, so the two must change together.
std::vector<uint8_t> MakeLogoPsd() {
  Canvas c(1280, 720);
  c.Gradient(kDemoNight, kDemoDusk);
  // The cogs mirror each other about the middle: 190 from the left edge, and 1280 - 1090 = 190
  // from the right.
  c.Cog(190, 290, 46, kBrassDark);
  c.Cog(1090, 290, 46, kBrassDark);
  c.TextCentred(230, "BRASSWREN", 6.0f, kBrass, 0xFF05070E);
  // Centred by hand: 262 + 756 = 1018, which leaves 262 on the right as well. A new width needs a
  // new x.
  c.Rect(262, 372, 756, 6, kBrass);
  c.TextCentred(420, "a small clockwork shooter", 1.5f, kCream);
  return CanvasPsd("logo", c);
}

// Draws the title's words on a canvas with no background of its own, because the title scene shows
// through around them. AddFrontEnd finds the layer by the name "menu".
std::vector<uint8_t> MakeTitlePsd() {
  Canvas c(1280, 720);
  // A dark band under the menu and its key lines keeps them readable over the sky.
  constexpr int32_t top = 566, bottom = 714;
  // One row at a time, so the band's alpha can ramp over 14 rows at both ends. Row 566 gets 0, row
  // 573 gets 7 / 14 of 150 = 75, rows 580 to 699 the full 150, and row 713 is back at 0.
  for (int32_t y = top; y < bottom; ++y) {
    float t = std::min(1.0f, std::min(float(y - top), float(bottom - 1 - y)) / 14.0f);
    // The alpha goes in the top byte and the colour bits stay 0, which makes a black of varying
    // strength.
    c.BlendRect(0, y, 1280, 1, uint32_t(std::lround(150.0f * t)) << 24);
  }
  c.TextCentred(96, "BRASSWREN", 5.0f, kBrass, 0xC0000000);
  c.TextCentred(214, "- demo -", 1.5f, kCream, 0xC0000000);
  // The words take their places from the cursor's own coordinates, kTitleWordGap to the right, so
  // moving an entry moves both. The kArrowDrop added to y matches the drop built into the
  // "cursor1" layer, which keeps arrow and word level.
  for (int i = 0; i < kTitleItems; ++i)
    c.Text(kTitleCursorX[i] + kTitleWordGap, int32_t(kTitleCursorY) + kArrowDrop, kTitleWords[i], kTitleWordScale,
           kCream, 0xC0000000);
  c.TextCentred(kTitleKeysY, kTitleMenuKeys, 0.9f, kCream, 0xC0000000);
  c.TextCentred(kTitleKeysY + 24, "in play:  ARROWS move   Z shot   X weapon   C next weapon   SPACE pause", 0.9f,
                0xFFB0A890, 0xC0000000);
  // Mostly transparent: only the words' box is kept, placed where it was.
  return WritePsdLayers(c.w, c.h, {PsdLayerCroppedFromArgb("menu", 0, 0, c.w, c.h, c.px, 1)});
}

// Packs four cursor shapes into one sheet as layers that overlap at its left edge. They are told
// apart by layer name, "cursor1" to "cursor4", and AddFrontEnd builds the same names from its loop
// index.
std::vector<uint8_t> MakeCursorPsd() {
  std::vector<PsdLayerSpec> layers;
  // 1: an arrow pointing right.
  Canvas a(30, 30);
  for (int32_t y = 0; y < 30; ++y) {
    // Half the row's length, mirrored about the middle: 0 at y 0, 14 at y 14 and 15, 0 again at y
    // 29.
    int32_t half = y < 15 ? y : 29 - y;
    // A row ends at x = half * 2, so the longest reach x 28 and form the tip. The last four pixels
    // of a row are cream: x 25 to 28 when half is 14. Near the top and bottom, where a row is
    // shorter than that, it is cream throughout.
    for (int32_t x = 0; x <= half * 2 && x < 30; ++x) a.Put(x, y, x > half * 2 - 4 ? kCream : kBrass);
  }
  // The drop is part of the layer's position in the sheet, so the arrow hangs kArrowDrop below the
  // point where the sprite is drawn.
  layers.push_back(PsdLayerFromArgb("cursor1", 0, kArrowDrop, a.w, a.h, a.px, 1));
  // 2: a diamond.
  Canvas d(20, 20);
  // Pixels within 9 steps of (10, 10), counted along x plus y. The shape spans 1 to 19 both ways,
  // and row 0 and column 0 stay empty.
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 20; ++x)
      if (std::abs(x - 10) + std::abs(y - 10) <= 9) d.Put(x, y, kBrass);
  layers.push_back(PsdLayerFromArgb("cursor2", 0, kValueDrop, d.w, d.h, d.px, 1));
  // 3: a round knob.
  Canvas k(20, 20);
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 20; ++x) {
      // The centre lies between pixels 9 and 10, which keeps the knob symmetric on an even-sized
      // canvas. Column 0 just misses: at y 9 its distance is sqrt(9.5² + 0.5²), about 9.51, over
      // the 9.5 limit, so the knob is 18 pixels wide.
      float dx = float(x) - 9.5f, dy = float(y) - 9.5f;
      float r = std::sqrt(dx * dx + dy * dy);
      if (r <= 9.5f) k.Put(x, y, r < 4.0f ? kCream : kBrass);
    }
  layers.push_back(PsdLayerFromArgb("cursor3", 0, kValueDrop, k.w, k.h, k.px, 1));
  // 4: a frame around a name-entry cell, bold and bright so it shows over
  // the grid's plates: a light rim, a brass band, a dark inner line.
  Canvas g(32, 32);
  // Each frame starts where the one before it ends: 2 pixels of rim, then brass inset by 2 and 28
  // wide, then the dark line inset by 4 and 24 wide. The middle is left unpainted so the letter in
  // the cell shows.
  g.Frame(0, 0, 32, 32, 2, kNameCursorRim);
  g.Frame(2, 2, 28, 28, 2, kBrass);
  g.Frame(4, 4, 24, 24, 1, 0xFF05070E);
  layers.push_back(PsdLayerFromArgb("cursor4", 0, 0, g.w, g.h, g.px, 1));
  return WritePsdLayers(32, 64, layers);
}

// The logo, the opening and the title menu.
void AddFrontEnd(DemoBuilder& b, const DemoCast& k, DemoIds* ids) {
  using namespace art;
  // The sprite indices are stored first because the title menu and the flow values below read them
  // back from ids. ids must not be null here; BuildDemo puts in a local one when its caller gave
  // none.
  ids->logoSprite = b.Picture("logo.psd", MakeLogoPsd(), "logo");
  ids->titleSprite = b.Picture("title.psd", MakeTitlePsd(), "menu");
  b.Texture("cursor.psd", MakeCursorPsd());
  // Index 0 holds "cursor1": the array counts from 0, the layer names from 1.
  for (int i = 0; i < 4; ++i) ids->cursorSprites[i] = b.Sprite("cursor.psd", "cursor" + std::to_string(i + 1));
  ids->cursorSound = b.Sound(kSeCursor.file, 9730, -1, 1);
  ids->decideSound = b.Sound(kSeDecide.file, 9860, -1, 1);
  ids->openingMusic = b.Sound(kBgmOpening.file, kDemoMusicVolume, 0, -1);

  auto chara = [&](const std::string& name, const char* cls, const char* model, DemoPairs pairs,
                   DemoNeeds needs = {}, bool noScroll = false) {
    // A null model becomes an empty model list, not a list holding an empty name, and also sets
    // flags[1] below. The needs repeat indices that the pairs carry as text, in the order charas,
    // sprites, motions.
    StgCharaW c = DemoChara(name, cls, model ? std::vector<std::string>{model} : std::vector<std::string>{},
                            std::move(pairs));
    if (!model) c.flags[1] = true;
    c.flags[2] = noScroll;
    return b.Chara(std::move(c), std::move(needs));
  };
  // The entries below call this twice for the same file, once for the parameter text and once for
  // the needs, so both calls have to give the same index.
  auto motion = [&](const Motion& m) { return b.Motion(m.file); };
  auto caption = [&](const std::string& name, const std::string& big, const std::string& small, int32_t hold) {
    // One name serves as the file, the layer and the chara, so a caption's name must be unique
    // among all three.
    const int32_t sprite = b.Picture(name + ".psd", MakeCaptionPsd(name, big, small), name);
    return chara(name, cls::kSprite, nullptr,
                 {{"I000", DemoNum(sprite)}, {"I010", "40"}, {"I011", DemoNum(hold)}}, {{}, {sprite}, {}});
  };
  auto timer = [&](int32_t what, int32_t ms) {
    // The name carries both the target and the delay, so timers that differ in either get
    // different names: target 5 after 600 ms is "timer_5_600".
    return chara("timer_" + DemoNum(what) + "_" + DemoNum(ms), cls::kTimer, nullptr,
                 {{"I000", DemoNum(what)}, {"I001", DemoNum(ms)}}, {{what}, {}, {}});
  };

  // The opening: Brasshaven's escorts fly out under the dusk sky and shoot
  // down a first flight of cogs; the simple ship follows the arrow keys.
  // A timer ends it after twenty seconds (a decide key does sooner).
  const int32_t escort = chara("escort", cls::kMove, kWren.file, {{"I011", DemoNum(motion(kWrenNormalR))}},
                               {{}, {}, {motion(kWrenNormalR)}});
  // 46 bolts at 16 frames apart have 45 gaps, so the firing lasts 720 frames from first to last.
  const int32_t escortGun = DemoSeries(b, k.bolt, 16, 46);
  const int32_t raider = chara("raider", cls::kZako[0], kCog.file,
                               {{"F000", "0.07"}, {"I015", DemoNum(k.boomSmall)}, {"I013", DemoNum(k.snd.explosion)},
                                {"I011", DemoNum(motion(kCogSpin))}},
                               {{k.boomSmall}, {}, {motion(kCogSpin)}});
  {
    // These fields have no parameter pair, so they are set on the stored chara after it is added.
    // The block ends the reference before further charas go into the builder.
    StgCharaW& r = b.CharaAt(raider);
    // GameInt 0 is the chara's attribute.
    r.ints[0] = kAttrEnemy;
    r.ints[2] = 3;
    r.ints[4] = 100;
    r.flags[3] = true;
  }
  // Scenery rather than a target: it uses the plain move class and, unlike the raider, is given no
  // enemy attribute.
  const int32_t swiftPass = chara("swift_pass", cls::kMove, kSwift.file,
                                  {{"F000", "-0.16"}, {"F001", "0.02"}, {"I011", DemoNum(motion(kSwiftFlap))}},
                                  {{}, {}, {motion(kSwiftFlap)}});
  const int32_t caption1 = caption("opening1", "BRASSHAVEN", "the last city of brass and steam", 200);
  const int32_t caption2 = caption("opening2", "THE LEVIATHAN RETURNS", "press Z or SPACE", 300);
  const int32_t scroll = chara("opening_scroll", cls::kScroll, nullptr, {{"F000", "-0.04"}});
  // The story layer creates this after 20000 ms. The music fade starts at 17500, so it has 2.5
  // seconds to run before the scene ends.
  StgCharaW end = DemoChara("opening_end", cls::kSceneEnd, {}, {});
  end.flags[1] = true;
  const int32_t openingEnd = b.Chara(end);

  DemoScene& opening = b.Scene("opening", DemoSkip::Opening);
  ids->openingScene = opening.index();
  opening.KeptBackdrop("sky").Place(k.sky, DemoAt(0, 0, -40));
  opening.Backdrop("stars").Place(k.stars, DemoAt(0, 1.5f, -34));
  {
    DemoLayer& clouds = opening.Backdrop("clouds");
    // The row runs from x -14 to -14 + 7.5 * 13 = 83.5, far past the view, so the scroll has
    // clouds left to bring in. Odd ones sit high and even ones low, while the remainders of i vary
    // height, depth and size without random numbers, which keeps the output the same on every
    // build.
    for (int i = 0; i < 14; ++i)
      clouds.Place(k.cloud, DemoAt(-14.0f + 7.5f * float(i), (i % 2 ? 5.5f : -5.8f) + float(i % 3) * 0.8f,
                                   -12.0f + float(i % 4), 0.9f + 0.1f * float(i % 3)));
    // Two pairs of a big and a small gear, 30 units or so apart. The small one sits at -19.5
    // against -20, nearer than its partner, as the sky at -40 is the farthest.
    DemoLayer& gears = opening.Backdrop("gears");
    gears.Place(k.gearBig, DemoAt(10, -8, -20, 1.2f)).Place(k.gearSmall, DemoAt(15, -6, -19.5f, 1.0f));
    gears.Place(k.gearBig, DemoAt(40, 8, -20, 1.0f)).Place(k.gearSmall, DemoAt(44.5f, 5.8f, -19.5f, 1.0f));
  }
  plat::Matrix gunRight = DemoAt(0, 0, 0, 1.0f, 180.0f);
  // Replaces the translation, held in row 3 of the matrix, and keeps the rotation. The matrix
  // comes in by value, so gunRight can be used again for the second gun.
  auto at = [](plat::Matrix m, float x, float y) {
    m.m[3][0] = x;
    m.m[3][1] = y;
    return m;
  };
  opening.Actors("fleet")
      .Place(scroll, DemoAt(0, 0))
      .Place(k.simpleShip, DemoAt(-8.0f, 0.0f))
      .Place(escort, DemoAt(-11.0f, 3.6f, 0, 0.9f))
      .Place(escort, DemoAt(-11.5f, -3.4f, 0, 0.9f))
      .Place(escortGun, at(gunRight, -10.0f, 3.5f))
      .Place(escortGun, at(gunRight, -10.5f, -3.5f));
  DemoLayer& raid = opening.Actors("raid");
  // The raiders alternate between y -3.5 and 3.5, the heights of the two escort guns, so they come
  // in along the lines of fire. They start at x 17 to 38, three units apart.
  for (int i = 0; i < 8; ++i)
    raid.Place(raider, DemoAt(17.0f + 3.0f * float(i), i % 2 ? 3.5f : -3.5f, 0, 1.0f));
  raid.Place(swiftPass, DemoAt(19.0f, 6.0f, 0, 1.0f)).Place(swiftPass, DemoAt(23.0f, -6.2f, 0, 1.0f));
  // Its music, started with the logo, fades out with it: the title starts
  // it again from the top.
  opening.Actors("story")
      .Place(timer(caption1, 600), DemoAt(0, 0))
      .Place(timer(caption2, 11000), DemoAt(0, 0))
      .Place(timer(k.musicFade, 17500), DemoAt(0, 0))
      .Place(timer(openingEnd, 20000), DemoAt(0, 0));

  // The title: the name and the menu over the dusk sky, the ship and its
  // rivals turning where they stand, clouds drifting by.
  const int32_t shipSpin = chara("ship_spin", cls::kRotate, kWren.file,
                                 {{"F001", "0.6"}, {"I011", DemoNum(motion(kWrenNormalL))}},
                                 {{}, {}, {motion(kWrenNormalL)}});
  const int32_t cogSpin = chara("cog_spin", cls::kRotate, kCog.file,
                                {{"F002", "-0.8"}, {"I011", DemoNum(motion(kCogSpin))}}, {{}, {}, {motion(kCogSpin)}});
  const int32_t swiftSpin = chara("swift_spin", cls::kRotate, kSwift.file,
                                  {{"F001", "-0.5"}, {"I011", DemoNum(motion(kSwiftFlap))}},
                                  {{}, {}, {motion(kSwiftFlap)}});
  const int32_t bossSpin = chara("boss_spin", cls::kRotate, kBoss.file,
                                 {{"F001", "0.15"}, {"I011", DemoNum(motion(kBossNeutral))}},
                                 {{}, {}, {motion(kBossNeutral)}});
  // I011 is the hold that caption() sets to 200 and 300; 36000 keeps the menu up far longer than
  // any caption.
  StgCharaW menu = DemoChara("title_menu", cls::kSprite, {},
                             {{"I000", std::to_string(ids->titleSprite)}, {"I010", "30"}, {"I011", "36000"}});
  menu.flags[1] = true;
  const int32_t titleMenu = b.Chara(menu, {{}, {ids->titleSprite}, {}});
  const int32_t titleScroll = chara("title_scroll", cls::kScroll, nullptr, {{"F000", "-0.02"}});
  // The flow starts music only with the logo; the title plays it on every
  // visit. Same definition, same music track: over the opening's music (a
  // decide cut the opening short) the start takes the track over, so one
  // copy plays.
  const int32_t titleMusic = chara("title_music", cls::kSoundPlay, nullptr, {{"I000", DemoNum(ids->openingMusic)}});

  DemoScene& title = b.Scene("title", DemoSkip::Title);
  ids->titleScene = title.index();
  title.KeptBackdrop("sky").Place(k.sky, DemoAt(0, 0, -40));
  title.Backdrop("stars").Place(k.stars, DemoAt(0, 1.5f, -34));
  {
    DemoLayer& clouds = title.Backdrop("clouds");
    for (int i = 0; i < 12; ++i)
      clouds.Place(k.cloud, DemoAt(-16.0f + 6.5f * float(i), i % 2 ? 6.0f : -6.5f, -14.0f + float(i % 3), 1.1f));
  }
  title.Actors("cast")
      .Place(shipSpin, DemoPlace(-6.0f, -1.2f, 0.0f, 2.0f, 0.0f, 20.0f))
      .Place(cogSpin, DemoPlace(2.5f, -1.4f, 0.0f, 1.4f, 0.0f, 10.0f))
      .Place(swiftSpin, DemoPlace(10.0f, 0.4f, 0.0f, 1.4f, 10.0f))
      .Place(bossSpin, DemoPlace(-11.0f, 3.2f, -12.0f, 0.55f, 0.0f, 15.0f))
      .Place(titleScroll, DemoAt(0, 0))
      .Place(titleMusic, DemoAt(0, 0));
  title.Actors("menu").Place(titleMenu, DemoAt(0, 0));

  b.Flow("I000", ids->openingScene);
  b.Flow("I001", ids->titleScene);
  b.Flow("I019", ids->logoSprite);
  b.Flow("I022", ids->cursorSprites[0]);
  b.Flow("I023", ids->cursorSprites[1]);
  b.Flow("I024", ids->cursorSprites[2]);
  // The fourth cursor's key does not follow on from the other three, I022 to I024, so these lines
  // can't become a loop over consecutive keys.
  b.Flow("I031", ids->cursorSprites[3]);
  b.Flow("I020", ids->decideSound);
  b.Flow("I021", ids->cursorSound);
  b.Flow("I034", ids->openingMusic);
}

// The two endings: the boss got away (I015), or it fell (I016). Each shows
// its picture to its music and ends by itself.
void AddEndings(DemoBuilder& b, const DemoCast& k) {
  using namespace art;
  auto chara = [&](const std::string& name, const char* cls, const char* model, DemoPairs pairs,
                   DemoNeeds needs = {}) {
    StgCharaW c = DemoChara(name, cls, model ? std::vector<std::string>{model} : std::vector<std::string>{},
                            std::move(pairs));
    if (!model) c.flags[1] = true;
    return b.Chara(std::move(c), std::move(needs));
  };
  // The charas down to homeward are added once, before the loop, and placed in both endings. What
  // differs between the endings is made inside it.
  const int32_t music = chara("ending_music", cls::kSoundPlay, nullptr, {{"I000", DemoNum(k.snd.endingMusic)}});
  const int32_t end = chara("ending_end", cls::kSceneEnd, nullptr, {});
  const int32_t endTimer = chara("ending_timer", cls::kTimer, nullptr, {{"I000", DemoNum(end)}, {"I001", "30000"}},
                                 {{end}, {}, {}});
  const int32_t scroll = chara("ending_scroll", cls::kScroll, nullptr, {{"F000", "-0.03"}});
  // The score the game ended with, from the first frame to the last.
  const DemoFinalScoreSprites f = AddDemoFinalScore(b);
  // I014 names just the first glyph, so the sprites after it have to be listed as needs. The
  // twelve must be consecutive: a scoreFont of 40 stands for 40 to 51, which with the plate makes
  // 13 entries.
  std::vector<int32_t> finalSprites = {f.plate};
  for (int g = 0; g < 12; ++g) finalSprites.push_back(f.scoreFont + g);
  const int32_t finalScore = chara("final_score", cls::kHud, nullptr,
                                   {{"I000", DemoNum(f.plate)}, {"I014", DemoNum(f.scoreFont)}, {"A001", "-1"}},
                                   {{}, finalSprites, {}});
  const int32_t homeward = chara("homeward", cls::kMove, kWren.file,
                                 {{"F000", "0.012"}, {"I011", DemoNum(b.Motion(kWrenFwdLoopR.file))}},
                                 {{}, {}, {b.Motion(kWrenFwdLoopR.file)}});
  // The name doubles as the picture's file, its layer and the scene; flow is the key that receives
  // the scene's index, and won selects the picture and the burning wreck.
  const struct {
    const char* name;
    const char* flow;
    bool won;
  } endings[2] = {{"ending", "I015", false}, {"ending_alt", "I016", true}};
  for (const auto& e : endings) {
    const int32_t sprite =
        b.Picture(std::string(e.name) + ".psd", e.won ? MakeAltEndingPsd() : MakeEndingPsd(), e.name);
    const int32_t picture = chara(std::string(e.name) + "_picture", cls::kSprite, nullptr,
                                  {{"I000", DemoNum(sprite)}, {"I010", "90"}, {"I011", "1500"}}, {{}, {sprite}, {}});
    // The reference is still in use while DemoSeries adds charas further down, so it relies on the
    // builder keeping scenes in place when charas are added.
    DemoScene& s = b.Scene(e.name, DemoSkip::None);
    s.Backdrop("sky").Place(k.sky, DemoAt(0, 0, -40));
    s.Backdrop("stars").Place(k.stars, DemoAt(0, 1.5f, -34));
    DemoLayer& clouds = s.Backdrop("clouds");
    for (int i = 0; i < 16; ++i)
      clouds.Place(k.cloud, DemoAt(-16.0f + 6.0f * float(i), i % 2 ? -5.5f : -7.5f, -12.0f + float(i % 3), 1.2f));
    DemoLayer& cast = s.Actors("cast");
    cast.Place(scroll, DemoAt(0, 0))
        .Place(music, DemoAt(0, 0))
        .Place(endTimer, DemoAt(0, 0))
        .Place(picture, DemoAt(0, 0))
        .Place(finalScore, DemoAt(0, 0))
        .Place(homeward, DemoAt(-12.0f, -1.0f, 0, 1.2f));
    if (e.won) {
      // Far below, the wreck still burning, under the clouds of the lower
      // right and clear of the words.
      const int32_t burn = DemoSeries(b, k.boom, 50, 30);
      // The fire makes 30 explosions 50 frames apart, 1450 frames from first to last, and the
      // puffs 20 at 70 frames, 1330. The puffs sit a little right of the fire and above it.
      cast.Place(burn, DemoAt(kWreckX, kWreckY, kWreckZ))
          .Place(DemoSeries(b, k.puff, 70, 20), DemoAt(kWreckX + 2.0f, kWreckY + 0.5f, kWreckZ));
    }
    b.Flow(e.flow, s.index());
  }
}

}  // namespace

// Writes a stage holding a single chara with no models or parameters. It goes straight to
// StgWriter, so unlike BuildDemo it needs neither the effect file nor the font. Header comes first
// and End last.
std::vector<uint8_t> MakeMinimalStage() {
  StgWriter w;
  w.Header(8);
  w.Chara({DemoChara("BRASSWREN_INFO", "BRASSWREN(設定)", {}, {})});
  w.End();
  return w.Take();
}

// Fills b with the whole demo and returns whether it passed the builder's check. ids and error may
// both be null. A failed check comes after ids has been filled, so the indices count only when
// this returns true.
bool BuildDemo(DemoBuilder* b, const DemoOptions& opts, DemoIds* ids, std::string* error) {
  DemoIds local;
  if (!ids) ids = &local;
  std::string fxText = FxModelText();
  std::vector<uint8_t> font = MakeFontPsd();
  // Both inputs are fetched before b is touched, so this failure leaves the builder as it was. If
  // both are empty, the effect file is the one reported.
  if (fxText.empty() || font.empty()) {
    if (error) *error = fxText.empty() ? "cannot read the effect file" : "no font for the debug font sheet";
    return false;
  }
  b->Texture("font.psd", std::move(font));
  b->Texture("fade.psd", MakeFadePsd());
  b->Texture("crossfade.psd", MakeCrossFadePsd());
  b->Texture("capture.psd", MakeCapturePsd());
  b->File(std::string(kDemoSystemDir) + "FxModel.fx", std::vector<uint8_t>(fxText.begin(), fxText.end()));
  art::AddDemoArt(*b);

  const DemoStageText texts[3] = {
      {"STAGE 1",
       "DUSK OVER BRASSHAVEN",
       {"ARROWS move   Z shot   X weapon   C next weapon", "S speed   A turn round   SPACE / ESC pause"},
       {"fly through three stages and bring down the Leviathan",
        "ARROWS move    Z shot (hold)    X weapon (hold)    C next weapon",
        "S speed    A turn round    SPACE or ESC pause"}},
      {"STAGE 2",
       "THE CLOCKWORK CLOUDS",
       {"five weapons: 5-WAY, WINDER, LASER, HOMING, FUNNEL", "C picks the next one; the panel shows which"},
       {"X fires the weapon lit on the panel, C picks the next one",
        "5-WAY a fan of missiles    WINDER a winding bolt    LASER pierces",
        "HOMING missiles that seek    FUNNEL four drones fire with you"}},
      {"STAGE 3",
       "THE LEVIATHAN",
       {"the great airship waits past the clouds", "only its glowing core can be hurt"},
       {"the Leviathan waits at the end of this stage", "only its glowing core can be hurt"}}};
  // Stage i + 1 gets flow key number 8 + i for its loading picture, so the keys run from 8 to 10.
  // The caption and the card get no key; they are just registered here, ahead of the cast and the
  // stages.
  for (int i = 0; i < 3; ++i) {
    const std::string n = std::to_string(i + 1);
    std::vector<uint8_t> loading = MakeIntermissionPsd(texts[i], i + 1);
    b->Flow(DemoKey('I', 8 + i), b->Picture("loading" + n + ".psd", std::move(loading), "intermission"));
    b->Picture("caption" + n + ".psd", MakeStageTitlePsd(texts[i]), "title");
    b->Picture("card" + n + ".psd", MakeHelpCardPsd(texts[i].card), "card");
  }
  b->Picture("clear.psd", MakeStageClearPsd(), "clear");
  b->Flow("I027", b->Picture("pause.psd", MakePausePsd(), "pause"));
  b->Flow("I030", b->Picture("continue.psd", MakeContinuePsd(), "continue"));

  // The cast has to exist before the front end, the stages and the endings, which place its charas
  // by index.
  const DemoCast cast = AddDemoCast(*b, opts);
  AddFrontEnd(*b, cast, ids);
  AddOptionsScreen(*b);
  AddEndingScreens(*b);
  const DemoStageScenes stages = AddDemoStages(*b, cast, opts);
  AddEndings(*b, cast);
  // Stage scenes take key numbers 2 to 4, right after the opening's I000 and the title's I001.
  for (int i = 0; i < 3; ++i) b->Flow(DemoKey('I', 2 + i), stages.stage[i]);
  ids->stageScenes[0] = stages.stage[0];
  ids->stageScenes[1] = stages.stage[1];
  ids->stageScenes[2] = stages.stage[2];
  ids->bossChara = stages.boss;
  ids->playerChara = cast.player;
  b->Flow("I028", cast.snd.pause);
  b->Flow("I033", cast.snd.extend);
  // About one extra ship by the boss, the first in stage 2 (the enemies'
  // points are scaled to the default high-score table).
  b->Flow("I032", opts.test ? 160000 : 320000);
  // Difficulty: enemy shot speed and boss hit points for Easy, Normal, Hard.
  b->FlowFloat("F000", 0.6f);
  b->FlowFloat("F001", 1.0f);
  b->FlowFloat("F002", 1.5f);
  // The boss's three values start here: F003 is Easy and F005 Hard, with Normal at 1.0 as for the
  // shot speed.
  b->FlowFloat("F003", 0.7f);
  b->FlowFloat("F004", 1.0f);
  b->FlowFloat("F005", 1.5f);
  // Runs last, when every chara, scene and flow value has been added.
  return b->Check(error);
}
// files is replaced only on success; after a failure it keeps its old contents and error tells
// why.
bool MakeDemoFiles(std::vector<ArcFile>* files, std::string* error, const DemoOptions& opts, DemoIds* ids) {
  DemoBuilder b;
  if (!BuildDemo(&b, opts, ids, error)) return false;
  *files = b.Files();
  return true;
}

// Returns an empty vector on failure. The reason stays in the local error string, so a caller who
// wants it should use MakeDemoFiles.
std::vector<uint8_t> MakeDemoStage(const DemoOptions& opts, DemoIds* ids) {
  DemoBuilder b;
  std::string error;
  if (!BuildDemo(&b, opts, ids, &error)) return {};
  return b.Stage();
}

// Builds everything in memory before touching the disk, so a failed build creates no directory.
// With dir "out" the archive lands at out/ArcFiles/BrassWren.arc. A failed write leaves the
// directory behind.
bool WriteDemo(const std::string& dir, std::string* error, const DemoOptions& opts) {
  std::vector<ArcFile> files;
  if (!MakeDemoFiles(&files, error, opts)) return false;
  std::string arcDir = dir + "/ArcFiles";
  if (!plat::CreateDirectories(arcDir)) {
    if (error) *error = "cannot create " + arcDir;
    return false;
  }
  std::string path = arcDir + "/BrassWren.arc";
  if (!WriteArchiveFile(path, files)) {
    if (error) *error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace tools
