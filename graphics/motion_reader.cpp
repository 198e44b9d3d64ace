// "@QMO000" motion files: bone names, then frames of local bone matrices.
#include <thread>

#include "framework/file_manager.h"
#include "graphics/chara.h"

// Parses into locals and moves them into the job at the end, never touching job->Motion. A damaged
// file therefore leaves the motion's present frames as they were; InstallParsed makes the switch.
bool DX9_CMotion::Read(ParseThread* job) {
  if (!job) return false;
  job->MotionOk = false;
  job->MotionBoneNames.clear();
  job->MotionFrames.reset();
  if (!job->Image) return false;
  BoundedReader& r = job->Cursor;
  std::string magic, unused;
  if (!File_ReadString(r, &magic) || magic != "@QMO000" || !File_ReadString(r, &unused)) return false;
  int32_t count = 0;
  if (!r.ReadI32(count)) return false;
  uint32_t n = count > 0 ? uint32_t(count) : 0;
  if (!r.CheckCount(n, 2)) return false;
  std::vector<std::string> names(n);
  for (auto& s : names)
    if (!File_ReadString(r, &s)) return false;
  if (!r.ReadI32(count)) return false;
  n = count > 0 ? uint32_t(count) : 0;
  // A frame takes at least the 4 bytes of its own matrix count.
  if (!r.CheckCount(n, 4)) return false;
  auto frames = std::make_unique<MotionFrameList>(n);
  for (auto& frame : *frames) {
    if (!r.ReadI32(count)) return false;
    // Each frame has its own count, which is not compared with the number of bone names.
    uint32_t m = count > 0 ? uint32_t(count) : 0;
    if (!r.CheckCount(m, 64)) return false;
    frame.resize(m);
    for (auto& mat : frame)
      if (!r.ReadBytes(&mat.m[0][0], 64)) return false;
  }
  job->MotionBoneNames = std::move(names);
  job->MotionFrames = std::move(frames);
  job->MotionOk = true;
  return true;
}

// Apart from Read so that a threaded parse can finish before the motion changes. Call it once Done
// is 1; clearing MotionOk makes a second call return false.
bool DX9_CMotion::InstallParsed(ParseThread* job) {
  if (!job || !job->Motion || !job->MotionOk || !job->MotionFrames) return false;
  job->Motion->BoneNames = std::move(job->MotionBoneNames);
  job->Motion->Frames = std::move(job->MotionFrames);
  job->MotionOk = false;
  return true;
}

bool DX9_CMotion::ReadImage(const uint8_t* data, size_t size) {
  ParseThread job;
  job.Motion = this;
  job.Image = data;
  job.ImageSize = size;
  job.Cursor = BoundedReader(data, size);
  return Read(&job) && InstallParsed(&job);
}

ParseThread* DX9_CMotion::StartParseThread(ParseThread* job, DX9_CMotion* motion, const uint8_t* image,
                                           size_t size) {
  job->Motion = motion;
  job->Image = image;
  job->ImageSize = size;
  job->Cursor = BoundedReader(image, size);
  job->Done.store(0, std::memory_order_relaxed);
  job->OnThread = true;
  // Started after the fields are set, since the thread may use them immediately. The image is not
  // copied and must outlive the parse.
  job->Thread = std::thread(&DX9_CMotion::ParseThreadProc, job);
  return job;
}

void DX9_CMotion::ParseThreadProc(ParseThread* job) {
  Read(job);
  // Signals the end of the parse, not its success; MotionOk tells that.
  job->Done.store(1, std::memory_order_release);
}
