/*
 * Streams sounds on tracks steered by a command word, and keeps their files in a cache. Play finds
 * or requests the file, StartTrack filters the start and picks a track, and PostStart leaves a
 * command there. On the track's side Pass takes the command, waits for the file, opens the decoder
 * and then refills the buffer half the cursor has left; WaitForWork sleeps between passes. The two
 * sides meet in m_Command, m_Active and the wake flag. Init must come before the first start, and
 * the threads must end before tracks, device and cache are freed.
 */
#include "sound/sound_mgr.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/clock.h"
#include "sound/ogg_stream.h"
#include "sound/sound_table.h"

// ================================================================ track

DS8_CSoundTrack::DS8_CSoundTrack(plat::AudioDevice* device, const std::atomic<float>* master,
                                 const std::atomic<float>* group, bool start_thread)
    : m_Device(device), m_Threaded(start_thread), m_Master(master), m_Group(group) {
  // Started in the body, not the initialiser list: m_Thread is declared ahead of atomics, flags
  // and the wake lock that the thread uses, and those must be constructed first.
  if (start_thread) m_Thread = std::thread(&DS8_CSoundTrack::ThreadProc, this);
}

DS8_CSoundTrack::~DS8_CSoundTrack() {
  // The thread is joined first, because Close changes the buffer and decoder without a lock.
  StopThread();
  Close();
}

// Returns the word it replaced: kCmdNone, or a command the track has not taken yet. The caller
// must store a new word afterwards, since GetState and the next LockCommand spin for as long as it
// reads kCmdWriting.
int32_t DS8_CSoundTrack::LockCommand() {
  for (;;) {
    int32_t c = m_Command.load(std::memory_order_acquire);
    if (c == kCmdTaking || c == kCmdWriting) {
      std::this_thread::yield();
      continue;
    }
    if (m_Command.compare_exchange_weak(c, kCmdWriting, std::memory_order_acq_rel)) return c;
  }
}

void DS8_CSoundTrack::PostStart(File_Request* request, int32_t loops, int32_t volume,
                                const SoundDef* def) {
  LockCommand();
  // This wakes the thread early, but a pass that meets kCmdWriting takes nothing. The Wake after
  // the command is stored is the one that gets it taken.
  SetVolume(volume);
  m_Pan.store(0, std::memory_order_relaxed);
  m_Def.store(def, std::memory_order_release);
  // Generation 0 means no sound, so the count skips it when it wraps from 0xFFFFFFFF to 1.
  if (++m_NextGen == 0) ++m_NextGen;
  m_CmdRequest = request;
  m_CmdLoops = loops;
  m_CmdGen = m_NextGen;
  // Active before the command: the thread may close this sound at once.
  m_Active.store(m_CmdGen, std::memory_order_release);
  m_Command.store(kCmdStart, std::memory_order_release);
  Wake();
}

void DS8_CSoundTrack::RequestStop() {
  int32_t prev = LockCommand();
  if (prev == kCmdNone && m_State.load(std::memory_order_acquire) == kIdle && !IsActive()) {
    // Nothing to stop, but the word was claimed and has to be given back.
    m_Command.store(kCmdNone, std::memory_order_release);
    return;
  }
  m_CmdRequest = nullptr;
  // The stop names the generation it ends, so TakeCommand leaves m_Active alone if a newer start
  // has replaced it by then. A start still waiting in the word is overwritten and so dropped.
  m_CmdGen = m_Active.load(std::memory_order_acquire);
  m_Command.store(kCmdStop, std::memory_order_release);
  Wake();
}

void DS8_CSoundTrack::SetVolume(int32_t volume) {
  m_Volume.store(std::clamp(volume, 0, 10000), std::memory_order_relaxed);
  Wake();
}

void DS8_CSoundTrack::Wake() {
  {
    std::lock_guard<std::mutex> g(m_WakeLock);
    // Set under the lock so that a wake falling between the waiter's test and its sleep is not
    // lost. One that comes during a pass stays set and ends the next wait at once.
    m_WakeFlag = true;
  }
  m_WakeCv.notify_one();
}

int32_t DS8_CSoundTrack::IdleWaitMs() const {
  if (m_Opening) return 1;  // the file is on its way: look again shortly
  if (!m_Buffer) return -1;
  switch (m_State.load(std::memory_order_relaxed)) {
    case kPlaying: {
      // Asleep until the cursor crosses into the other half, which is when
      // the half it leaves is refilled; at most 100 ms at a time.
      uint32_t play = 0;
      m_Buffer->GetCurrentPosition(&play, nullptr);
      const uint32_t half = m_BufferBytes / 2;
      const uint32_t left = play < half ? half - play : m_BufferBytes - std::min(play, m_BufferBytes);
      // Half the buffer lasts one second, so bytes left scale to ms; the added 1 puts the wake
      // past the boundary. At 44.1 kHz stereo half is 176400 bytes: a cursor at 170000 has 6400
      // left and gives 37 ms, while one at 132300 gives 251, cut to 100.
      const uint64_t ms = half ? uint64_t(left) * 1000u / half + 1u : 1u;
      return int32_t(std::clamp<uint64_t>(ms, 1u, 100u));
    }
    case kPaused:
      return -1;  // until the pause is lifted or a command comes
    default:
      return 1;   // start, pausing: the next step follows at once
  }
}

void DS8_CSoundTrack::WaitForWork() {
  const int32_t ms = IdleWaitMs();
  std::unique_lock<std::mutex> lock(m_WakeLock);
  // The timer runs on the installed clock: on a test's fake clock standing
  // still only a wake ends the wait.
  plat::WaitOnClock(m_WakeCv, lock, ms,
                    [this] { return m_WakeFlag || m_Exit.load(std::memory_order_acquire) != 0; });
  m_WakeFlag = false;
}

int32_t DS8_CSoundTrack::GetState() const {
  for (;;) {
    int32_t c = m_Command.load(std::memory_order_acquire);
    if (c == kCmdTaking || c == kCmdWriting) {
      std::this_thread::yield();
      continue;
    }
    // Read after the command word. TakeCommand stores its new state before it clears the word, so
    // seeing the word cleared means seeing that state or a later one, not the one from before the
    // command.
    int32_t s = m_State.load(std::memory_order_acquire);
    if (c == kCmdStart) return s == kIdle ? kStart : kRestart;
    if (c == kCmdStop) return kStop;
    return s;
  }
}

void DS8_CSoundTrack::TakeCommand() {
  int32_t c = m_Command.load(std::memory_order_acquire);
  if (c != kCmdStart && c != kCmdStop) return;
  // Fails when the main side has claimed the word in the meantime; the Wake that follows its new
  // command brings another pass.
  if (!m_Command.compare_exchange_strong(c, kCmdTaking, std::memory_order_acq_rel)) return;
  // Copied while the word reads kCmdTaking: once it is cleared, the main side may overwrite the
  // arguments.
  File_Request* request = m_CmdRequest;
  int32_t loops = m_CmdLoops;
  uint32_t gen = m_CmdGen;
  bool busy = m_Buffer || m_Stream || m_Opening;
  if (c == kCmdStart)
    m_State.store(busy ? kRestart : kStart, std::memory_order_release);
  else
    m_State.store(kStop, std::memory_order_release);
  m_Command.store(kCmdNone, std::memory_order_release);

  Close();
  if (c == kCmdStop) {
    uint32_t expected = gen;
    if (gen) m_Active.compare_exchange_strong(expected, 0, std::memory_order_acq_rel);
    m_State.store(kIdle, std::memory_order_release);
    return;
  }
  // Set after Close, which still works on the old generation. When start 7 replaces start 6, Close
  // compares m_Active, already 7, with 6 and leaves it, so the track stays active.
  m_Gen = gen;
  m_Loops = loops;
  m_Request.store(request, std::memory_order_release);
  // A pause left over from the previous sound would otherwise hold this one.
  m_PauseRequest.store(0, std::memory_order_release);
  m_Opening = true;
  m_State.store(kStart, std::memory_order_release);
}

void DS8_CSoundTrack::TryOpen() {
  File_Request* request = m_Request.load(std::memory_order_acquire);
  if (request && !request->IsDone()) return;  // the file is still loading
  m_Opening = false;
  bool ok = request && request->data.get() && request->size > 0;
  if (ok) {
    m_Source = std::make_unique<OggMemSource>(request->data.get(), request->size);
    m_Stream = std::make_unique<OggStream>(m_Source.get(), m_Loops);
    // Open comes first because CreateBuffer takes its format from the opened stream.
    ok = m_Stream->Open() && CreateBuffer();
  }
  // An empty or unreadable file, a failed decoder and a missing buffer all end here; Close also
  // gives up m_Active, which frees the track for another start.
  if (!ok) {
    Close();
    m_State.store(kIdle, std::memory_order_release);
    return;
  }
  FillHalf(0);
  // Half 1 is still unfilled. The first playing pass finds the cursor in half 0, sees that this
  // differs from m_NextHalf and fills it.
  m_NextHalf = 1;
}

void DS8_CSoundTrack::ApplyVolume() {
  float gain = m_Group->load(std::memory_order_relaxed) * m_Master->load(std::memory_order_relaxed);
  auto level = static_cast<int32_t>(gain * static_cast<float>(GetVolume()));
  // Moves 0..10000 down to -10000..0. Volume 8000 with the group at 0.5 and the master at 1 gives
  // level 4000, passed on as -6000.
  m_Buffer->SetVolume(level - 10000);
  m_Buffer->SetPan(m_Pan.load(std::memory_order_relaxed));
}

// Takes at most one state step per call, after any command. Volume and pan are applied ahead of
// the step, so a new sound has its level before Play.
void DS8_CSoundTrack::Pass() {
  TakeCommand();
  if (m_Opening) {
    TryOpen();
    return;
  }
  if (!m_Buffer) return;
  ApplyVolume();
  switch (m_State.load(std::memory_order_relaxed)) {
    // Reached for a fresh sound and again when a pause is lifted, since kPaused returns here with
    // the buffer kept.
    case kStart:
      if (m_Buffer->Play(true)) {
        m_State.store(kPlaying, std::memory_order_release);
      } else {
        Close();
        m_State.store(kIdle, std::memory_order_release);
      }
      break;
    case kPlaying: {
      if (GetPauseRequest()) {
        m_State.store(kPausing, std::memory_order_release);
        break;
      }
      uint32_t play = 0;
      m_Buffer->GetCurrentPosition(&play, nullptr);
      int in = play < m_BufferBytes / 2 ? 0 : 1;
      // m_NextHalf is the half due for a refill, and it is due once the cursor is in the other
      // one. Flipping it afterwards makes the track wait for the next crossing.
      if (in != m_NextHalf) {
        bool end = FillHalf(m_NextHalf);
        m_NextHalf ^= 1;
        if (end) {
          Close();
          m_State.store(kIdle, std::memory_order_release);
        }
      }
      break;
    }
    case kPausing:
      m_Buffer->Stop();
      m_State.store(kPaused, std::memory_order_release);
      break;
    case kPaused:
      if (!GetPauseRequest()) m_State.store(kStart, std::memory_order_release);
      break;
    default:
      break;
  }
}

void DS8_CSoundTrack::ThreadProc() {
  while (!m_Exit.load(std::memory_order_acquire)) {
    Pass();
    m_Passes.fetch_add(1, std::memory_order_release);
    WaitForWork();
  }
  Close();
  m_State.store(kIdle, std::memory_order_release);
}

void DS8_CSoundTrack::StopThread() {
  m_Exit.store(1, std::memory_order_release);
  Wake();
  if (m_Thread.joinable()) m_Thread.join();
}

void DS8_CSoundTrack::RestartThread() {
  if (!m_Threaded || m_Thread.joinable()) return;
  m_Command.store(kCmdNone, std::memory_order_release);
  m_CmdRequest = nullptr;
  m_Active.store(0, std::memory_order_release);
  m_Def.store(nullptr, std::memory_order_release);
  m_PauseRequest.store(0, std::memory_order_release);
  // The flag must be down before the thread starts, or ThreadProc would leave its loop at once.
  // The stores above need no command lock because the track's thread has been joined.
  m_Exit.store(0, std::memory_order_release);
  m_Thread = std::thread(&DS8_CSoundTrack::ThreadProc, this);
}

bool DS8_CSoundTrack::FillHalf(int half) {
  uint32_t bytes = m_BufferBytes / 2;
  void* p1 = nullptr;
  void* p2 = nullptr;
  uint32_t n1 = 0, n2 = 0;
  if (!m_Buffer || !m_Buffer->Lock(static_cast<uint32_t>(half) * bytes, bytes, &p1, &n1, &p2, &n2))
    return false;
  int got = m_Stream ? m_Stream->Decode(static_cast<char*>(p1), static_cast<int>(n1)) : 0;
  if (got < 0) got = 0;
  // A short decode is padded with silence, so samples from the previous round are not heard again.
  std::memset(static_cast<char*>(p1) + got, 0, n1 - static_cast<uint32_t>(got));
  if (p2) std::memset(p2, 0, n2);
  m_Buffer->Unlock();
  // The first empty refill just sets the flag, as the other half still holds the last samples and
  // is about to play or playing. The second comes once the cursor has left that half, and then the
  // sound can close.
  if (got == 0) {
    if (m_EndOfData) return true;
    m_EndOfData = true;
  }
  return false;
}

bool DS8_CSoundTrack::CreateBuffer() {
  if (!m_Device || !m_Stream || !m_Stream->IsOpen()) return false;
  plat::AudioFormat fmt;
  fmt.channels = static_cast<uint16_t>(m_Stream->Channels());
  fmt.rate = static_cast<uint32_t>(m_Stream->Rate());
  fmt.bits = 16;
  // Two seconds, one per half: 352800 bytes for 44.1 kHz stereo.
  uint32_t bytes = 2 * fmt.BytesPerSecond();
  m_Buffer = m_Device->CreateBuffer(fmt, bytes);
  if (!m_Buffer) return false;
  m_BufferBytes = bytes;
  return true;
}

void DS8_CSoundTrack::Close() {
  if (m_Buffer) m_Buffer->Stop();
  m_Buffer.reset();
  m_BufferBytes = 0;
  // The stream points into the source, so it goes first. The request is cleared after both,
  // because the cache's scan counts a file as in use while an active track names it.
  m_Stream.reset();  // clears the decoder
  m_Source.reset();
  m_EndOfData = false;
  m_Opening = false;
  m_Request.store(nullptr, std::memory_order_release);
  uint32_t expected = m_Gen;
  // Only the sound this side worked on: a newer start keeps the track.
  if (m_Gen) m_Active.compare_exchange_strong(expected, 0, std::memory_order_acq_rel);
  m_Gen = 0;
}

// ================================================================ manager

DS8_CSoundMgr::DS8_CSoundMgr() : DS8_CSoundMgr(SoundMgrOptions{}) {}

DS8_CSoundMgr::DS8_CSoundMgr(const SoundMgrOptions& options)
    : m_Options(options),
      m_Requester(options.requester ? options.requester : DefaultSoundFileRequester()) {
  if (m_Options.threads) m_CacheThread = std::thread(&DS8_CSoundMgr::CacheProc, this);
}

DS8_CSoundMgr::~DS8_CSoundMgr() {
  // The threads end first. Tracks then go before the device that made their buffers, and before
  // the cache, whose bytes their decoders read.
  StopThreads();
  int n = GetTrackCount();
  m_TrackCount.store(0, std::memory_order_release);
  for (int i = n - 1; i >= 0; --i) m_Tracks[static_cast<size_t>(i)].reset();
  if (m_Device) m_Device->Close();
  m_Device.reset();
  ClearCache();
  StopThreads();
}

bool DS8_CSoundMgr::Init(HWND window, const std::string& folder) {
  // A second call succeeds without any change, so the first folder stays in force.
  if (GetTrackCount() > 0) return true;
  auto device = std::make_unique<plat::AudioDevice>(m_Options.backend);
  plat::AudioFormat primary;  // 44.1 kHz stereo 16-bit
  if (!device->SetPrimaryFormat(primary)) return false;
  m_Device = std::move(device);
  for (int i = 0; i < kTrackCount; ++i) {
    const std::atomic<float>* group = i < kBgmTracks ? &m_BgmVolume : &m_SeVolume;
    m_Tracks[static_cast<size_t>(i)] = std::make_unique<DS8_CSoundTrack>(
        m_Device.get(), &m_MasterVolume, group, m_Options.threads);
  }
  // Stored after the tracks are built: the cache thread, already running, reads the count first
  // and so meets none that is unfinished.
  m_TrackCount.store(kTrackCount, std::memory_order_release);
  m_Folder = folder;
  return true;
}

int DS8_CSoundMgr::StartTrack(File_Request* request, int32_t track, int32_t loops, int32_t volume,
                              const SoundDef* def) {
  if (!request) return -1;
  if (!CheckRecentStart(request)) return -1;
  int index = -1;
  // A named track is taken over even while it plays. A negative number looks for an idle effect
  // track, and with none free the start is refused.
  if (track >= 0) {
    index = track;
  } else {
    for (int i = kBgmTracks; i < GetTrackCount(); ++i) {
      if (!m_Tracks[static_cast<size_t>(i)]->IsActive()) {
        index = i;
        break;
      }
    }
  }
  if (index < 0 || index >= GetTrackCount()) return -1;
  m_Tracks[static_cast<size_t>(index)]->PostStart(request, loops, volume, def);
  return index;
}

void DS8_CSoundMgr::StopAll() {
  for (int i = 0; i < GetTrackCount(); ++i) m_Tracks[static_cast<size_t>(i)]->RequestStop();
}

namespace {
float Clamp01(float v) { return v >= 0.0f ? (v <= 1.0f ? v : 1.0f) : 0.0f; }  // NaN -> 0
}  // namespace

// Every track applies a new volume on its next pass: wake them for it.
void DS8_CSoundMgr::SetMasterVolume(float v) {
  m_MasterVolume.store(Clamp01(v));
  for (int i = 0; i < GetTrackCount(); ++i) m_Tracks[static_cast<size_t>(i)]->Wake();
}
void DS8_CSoundMgr::SetBgmVolume(float v) {
  m_BgmVolume.store(Clamp01(v));
  for (int i = 0; i < std::min(kBgmTracks, GetTrackCount()); ++i) m_Tracks[static_cast<size_t>(i)]->Wake();
}
void DS8_CSoundMgr::SetSeVolume(float v) {
  m_SeVolume.store(Clamp01(v));
  for (int i = kBgmTracks; i < GetTrackCount(); ++i) m_Tracks[static_cast<size_t>(i)]->Wake();
}

void DS8_CSoundMgr::StopThreads() {
  for (int i = 0; i < GetTrackCount(); ++i) m_Tracks[static_cast<size_t>(i)]->StopThread();
  m_CacheExit.store(1, std::memory_order_release);
  if (m_CacheThread.joinable()) m_CacheThread.join();
}

void DS8_CSoundMgr::Restart() {
  if (!m_Options.threads || m_CacheThread.joinable()) return;
  // Every track first: a command posted while stopped may name a cached file.
  for (int i = 0; i < GetTrackCount(); ++i) m_Tracks[static_cast<size_t>(i)]->RestartThread();
  ClearCache();
  m_RecentStarts.clear();
  m_ScanStarted = false;
  m_CacheExit.store(0, std::memory_order_release);
  m_CacheThread = std::thread(&DS8_CSoundMgr::CacheProc, this);
}

DS8_CSoundTrack* DS8_CSoundMgr::GetTrack(int index) {
  if (index < 0 || index >= GetTrackCount()) return nullptr;
  return m_Tracks[static_cast<size_t>(index)].get();
}

void DS8_CSoundMgr::ToggleSoundPause() {
  for (int i = 0; i < GetTrackCount(); ++i) m_Tracks[static_cast<size_t>(i)]->TogglePause();
}

// ---------------------------------------------------------------- cache

int DS8_CSoundMgr::Play(const std::string& file, const SoundDef* def, int32_t track,
                        int32_t loops, int32_t volume) {
  std::string path = m_Folder + file;
  File_Request* request = FindCache(path);
  if (!request) {
    request = m_Requester(path);
    // Cached before the file has loaded, so a second Play of the same path shares the pending
    // request.
    AddCache(request);
  }
  return StartTrack(request, track, loops, volume, def);
}

File_Request* DS8_CSoundMgr::FindCache(const std::string& path) {
  std::lock_guard<std::mutex> g(m_CacheLock);
  for (auto& e : m_Cache) {
    if (e && e->request->path == path) {
      // Renewed on lookup, so the scan does not free the file before a track has taken it.
      e->lastUse = plat::TimeGetTime();
      return e->request;
    }
  }
  return nullptr;
}

void DS8_CSoundMgr::AddCache(File_Request* request) {
  if (!request) return;
  auto entry = std::make_unique<SoundCacheEntry>(SoundCacheEntry{request, plat::TimeGetTime()});
  std::lock_guard<std::mutex> g(m_CacheLock);
  for (auto& e : m_Cache) {
    if (!e) {
      e = std::move(entry);
      return;
    }
  }
  m_Cache.push_back(std::move(entry));
}

void DS8_CSoundMgr::ClearCache() {
  std::lock_guard<std::mutex> g(m_CacheLock);
  for (auto& e : m_Cache) {
    // A request still being read belongs to its loader until done; at exit
    // it is left to the process.
    if (e && e->request->IsDone()) e->request->Delete();
    e.reset();
  }
  m_Cache.clear();
}

int DS8_CSoundMgr::CacheCount() {
  std::lock_guard<std::mutex> g(m_CacheLock);
  return static_cast<int>(std::count_if(m_Cache.begin(), m_Cache.end(),
                                        [](const auto& e) { return e != nullptr; }));
}

bool DS8_CSoundMgr::CheckRecentStart(File_Request* request) {
  uint32_t now = plat::TimeGetTime();
  auto [it, added] = m_RecentStarts.try_emplace(request->path, now);
  if (added) return true;
  // Unsigned subtraction holds across the clock's wrap: from 0xFFFFFFF0 to 0x10 is 32 ms, still
  // refused. A refusal leaves the stored time alone, so of starts at 0, 30 and 60 ms the last is
  // accepted.
  if (now - it->second < kStartFilterMs) {
    ++m_NoCount;
    return false;
  }
  it->second = now;
  return true;
}

int DS8_CSoundMgr::FindTrackByPath(const std::string& path) {
  for (int i = 0; i < GetTrackCount(); ++i) {
    DS8_CSoundTrack* t = m_Tracks[static_cast<size_t>(i)].get();
    if (!t->IsActive()) continue;
    File_Request* r = t->GetRequest();
    // The file counts while an active track has taken its request; a start still posted is not
    // seen here.
    if (r && r->IsDone() && r->path == path) return i;
  }
  return -1;
}

void DS8_CSoundMgr::CachePass() {
  uint32_t now = plat::TimeGetTime();
  if (!m_ScanStarted) {
    m_ScanStarted = true;
    m_ScanStamp = now;
  }
  // The first pass sets the stamp, so no file is freed until a full interval has gone by.
  if (now - m_ScanStamp <= kScanIntervalMs) return;
  {
    std::lock_guard<std::mutex> g(m_CacheLock);
    for (auto& e : m_Cache) {
      if (!e) continue;
      if (FindTrackByPath(e->request->path) >= 0) {
        // Use is renewed at each scan that finds the file on a track, so the idle time runs from
        // the last such scan or lookup.
        e->lastUse = now;
      } else if (now - e->lastUse > kIdleFreeMs && e->request->IsDone()) {
        // A request still being read belongs to its loader until done.
        e->request->Delete();
        e.reset();
      }
    }
  }
  m_ScanStamp = now;
}

void DS8_CSoundMgr::CacheProc() {
  plat::LowerCurrentThreadPriority();
  while (!m_CacheExit.load(std::memory_order_acquire)) {
    CachePass();
    // The exit flag is looked at between sleeps, so joining this thread can take about 100 ms.
    plat::SleepRealMs(100);
  }
}

DS8_CSoundMgr* GetSoundMgr() {
  // Built on the first call, which also starts the cache thread; the tracks wait for Init.
  static DS8_CSoundMgr instance;
  return &instance;
}
