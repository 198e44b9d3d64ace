/*
 * Turns the catalogue's tables into named archive entries held in memory. DemoArtFiles builds each
 * model and its motions on the calling thread while workers encode the sounds, then joins them and
 * appends the sounds, so the order follows the tables and not the threads' timing. Both AddDemoArt
 * forms hand that list on, one to a DemoBuilder and one to a file list.
 */
#include "tools/lib/demo_art.h"

#include <thread>

#include "tools/lib/demo_builder.h"
#include "tools/lib/demo_models.h"
#include "tools/lib/demo_sounds.h"
#include "tools/lib/model_writer.h"

namespace tools::art {

namespace {

// A model has to be listed here to be written, and so do the models of the motions below, since
// DemoArtFiles reaches motions through their models.
constexpr const Model* kModels[] = {
    &kWren,   &kWrenSimple, &kWrenFunnel, &kBolt,    &kMissile,  &kLaser,      &kWinder,       &kOrb,
    &kNeedle, &kBomb,       &kDart,       &kBeam,    &kCog,      &kArrow,      &kEel,          &kMoth,
    &kSwift,  &kBeetle,     &kLantern,    &kBalloon, &kHornet,   &kCrab,       &kOwl,          &kBoss,
    &kBossFunnel, &kBossFunnel2, &kExplosion, &kExplosionBig, &kSpark, &kPuff, &kSky, &kSkyDay, &kSkyNight, &kStars,
    &kCloud,  &kGearBig,    &kGearSmall,
};

constexpr const Motion* kMotions[] = {
    &kWrenNormalL, &kWrenFwdStartL, &kWrenFwdLoopL, &kWrenFwdEndL, &kWrenBackStartL, &kWrenBackLoopL,
    &kWrenBackEndL, &kWrenTurnL, &kWrenNormalR, &kWrenFwdStartR, &kWrenFwdLoopR, &kWrenFwdEndR,
    &kWrenBackStartR, &kWrenBackLoopR, &kWrenBackEndR, &kWrenTurnR, &kWrenSimpleFly, &kWrenFunnelSpin,
    &kMissileSpin, &kLaserPulse, &kWinderSpin, &kOrbPulse, &kBombSpin, &kDartSpin, &kBeamPulse,
    &kCogSpin, &kArrowFlap, &kEelSwim, &kMothFlap, &kSwiftFlap, &kBeetleBuzz, &kLanternSpin,
    &kBalloonProp, &kHornetBuzz, &kCrabCruise1, &kCrabBrake, &kCrabHover, &kCrabRise, &kCrabCruise2,
    &kCrabFire, &kCrabDash, &kCrabCruise3, &kOwlArrive, &kOwlLand, &kOwlAim, &kOwlFire, &kOwlReady,
    &kOwlStow, &kOwlLeave, &kOwlFlee, &kBossNeutral, &kBossFwdStart, &kBossFwdLoop, &kBossFwdStop,
    &kBossBackStart, &kBossBackLoop, &kBossBackStop, &kBossBeamBefore, &kBossBeamAfter, &kBossBeamClose,
    &kBossFunnelStart, &kBossFunnelLoop, &kBossFunnelClose, &kBossSabreWindup, &kBossSabreDashStart,
    &kBossSabreDash, &kBossSabreStrike, &kBossSabreTurn, &kBossForm2Wait, &kBossFunnelSpin,
    &kBossFunnel2Spin, &kExplosionBurst, &kExplosionBigBurst, &kSparkFlash, &kPuffFade, &kStarsTwinkle,
    &kGearBigTurn, &kGearSmallTurn,
};

constexpr const Sound* kSounds[] = {
    &kSeShot,      &kSeMissile,     &kSeLaser,       &kSeWinder,       &kSeFunnel,     &kSeWeapon,
    &kSeSpeed,     &kSeTurn,        &kSeHit,         &kSeExplosion,    &kSeExplosionBig, &kSePlayerHit,
    &kSeExtend,    &kSeWarning,     &kSeBeamCharge,  &kSeBeam,         &kSeFunnelCall, &kSeFunnelRelease,
    &kSeSabreWindup, &kSeSabreDash, &kSeBossHit,     &kSeCursor,       &kSeDecide,     &kSeCancel,
    &kSePause,     &kSeVolume,      &kBgmOpening,    &kBgmStage1,      &kBgmStage2,    &kBgmStage3,
    &kBgmBoss,     &kBgmEnding,     &kBgmOptions,
};

void Add(std::vector<ArcFile>* files, std::string name, std::vector<uint8_t> data) {
  ArcFile f;
  f.name = std::move(name);
  // Packs once as a trial and drops the result: raw stays false, so data must remain the plain
  // bytes. The sizes are compared before data is moved away.
  f.method = RlePack(data).size() < data.size() ? 'R' : 0;
  f.data = std::move(data);
  files->push_back(std::move(f));
}

}  // namespace

std::span<const Model* const> Models() { return kModels; }
std::span<const Motion* const> Motions() { return kMotions; }
std::span<const Sound* const> Sounds() { return kSounds; }

std::vector<ArcFile> DemoArtFiles() {
  std::vector<ArcFile> out;
  std::vector<ArcFile>* files = &out;
  // Sounds take the longest: encode them on a few threads meanwhile.
  const auto sounds = Sounds();
  std::vector<std::vector<uint8_t>> oggs(sounds.size());
  std::vector<std::thread> workers;
  // hardware_concurrency may return 0, so at least one worker is kept.
  const size_t threads = std::max<size_t>(1, std::min<size_t>(8, std::thread::hardware_concurrency()));
  for (size_t t = 0; t < threads; ++t)
    workers.emplace_back([&, t] {
      // The sounds are dealt out in strides: with 8 workers, worker 0 encodes 0, 8, 16, 24 and 32.
      // No two workers write the same slot and oggs keeps its size, so the slots need no lock.
      for (size_t i = t; i < sounds.size(); i += threads) oggs[i] = BuildSound(*sounds[i]);
    });

  for (const Model* m : Models()) {
    const kit::ModelKit k = MakeModelKit(*m);
    Add(files, std::string("ArcFiles\\STGData\\model\\") + m->file, WriteModel(k.Build(m->file, AttachPoints(*m))));
    // Matched by the model's address, so each motion is built on the skeleton of its own model's
    // kit.
    for (const Motion* mo : Motions())
      if (mo->model == m)
        Add(files, std::string("ArcFiles\\STGData\\motion\\") + mo->file, WriteMotion(BuildMotion(*mo, k.skeleton())));
  }
  // The slots may be read only after this, and destroying a thread that was not joined would end
  // the program.
  for (auto& w : workers) w.join();
  for (size_t i = 0; i < sounds.size(); ++i)
    Add(files, std::string("ArcFiles\\STGData\\sound\\") + sounds[i]->file, std::move(oggs[i]));
  return out;
}

void AddDemoArt(DemoBuilder& b) {
  // Name and bytes alone are passed on, so the method chosen in Add does not reach the builder.
  for (ArcFile& f : DemoArtFiles()) b.File(f.name, std::move(f.data));
}

void AddDemoArt(std::vector<ArcFile>* files) {
  for (ArcFile& f : DemoArtFiles()) files->push_back(std::move(f));
}

}  // namespace tools::art
