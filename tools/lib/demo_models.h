// The demo's models and motions (the catalogue is tools/lib/demo_art.h).
#pragma once
#include "tools/lib/demo_art.h"
#include "tools/lib/demo_kit.h"
#include "tools/lib/model_writer.h"

namespace tools::art {

// The model of a catalogue entry, with its skeleton for its motions.
kit::ModelKit MakeModelKit(const Model& m);
ModelSpec BuildModel(const Model& m);
std::vector<DX9_CAttachPoint> AttachPoints(const Model& m);
// A motion of the catalogue, on the skeleton of its model.
MotionSpec BuildMotion(const Motion& m, const kit::Skeleton& skeleton);
MotionSpec BuildMotion(const Motion& m);

}  // namespace tools::art
