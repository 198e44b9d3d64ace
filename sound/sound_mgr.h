// All sound of the game: 32 streaming tracks, each with its own thread that
// decodes an Ogg Vorbis file from memory into a two-second looping buffer,
// refilling each one-second half once the play cursor has left it. Tracks
// 0-2 play music, 3-31 effects. Files are kept in a cache that a low-priority
// thread trims; a start filter refuses a second start of a file within 50 ms.
//
// The game plays sounds by index through SoundTable::Play. Other callers:
//   GetSoundMgr()->StopAll();                       every track stops
//   GetSoundMgr()->ToggleSoundPause();              pause / resume all
//   GetSoundMgr()->SetMasterVolume(0.5f);           also SetBgm/SeVolume, Get...
//   DS8_CSoundTrack* t = GetSoundMgr()->GetTrack(5);  null outside 0..31
//   t->IsActive(); t->GetDefinition(); t->GetState();  (0 idle ... 6 restart)
//   t->GetVolume(); t->SetVolume(v); t->RequestStop();  (the "state := 5")
//   GetSoundMgr()->GetNoCount();                    refused starts
// Start-up opens the output with Init; without a sound device that fails, so
// tests that start the game set SDL_AUDIODRIVER (tests/support/audio_env.h).
#pragma once
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "framework/iwindow.h"
#include "platform/audio.h"
#include "sound/sound_file.h"

struct SoundDef;
class OggStream;
struct OggMemSource;

class DS8_CSoundTrack {
 public:
  enum State : int32_t {
    kIdle = 0,
    kStart = 1,
    kPlaying = 2,
    kPausing = 3,
    kPaused = 4,
    kStop = 5,
    kRestart = 6,
  };

  // Without a thread, Pass runs the thread's work one step at a time.
  DS8_CSoundTrack(plat::AudioDevice* device, const std::atomic<float>* master,
                  const std::atomic<float>* group, bool start_thread);
  ~DS8_CSoundTrack();  // ends the thread, closes the sound
  DS8_CSoundTrack(const DS8_CSoundTrack&) = delete;
  DS8_CSoundTrack& operator=(const DS8_CSoundTrack&) = delete;

  // Main thread. A start takes the track over whatever it plays; the last
  // command posted before the thread takes one wins.
  void PostStart(File_Request* request, int32_t loops, int32_t volume, const SoundDef* def);
  // Stops what the track plays or is about to play; nothing when idle.
  void RequestStop();
  void SetVolume(int32_t volume);  // clamps to 0..10000
  int32_t GetVolume() const { return m_Volume.load(std::memory_order_relaxed); }
  void SetPan(int32_t pan) {
    m_Pan.store(pan, std::memory_order_relaxed);
    Wake();
  }
  void SetPauseRequest(bool on) {
    m_PauseRequest.store(on ? 1 : 0, std::memory_order_release);
    Wake();
  }
  bool GetPauseRequest() const { return m_PauseRequest.load(std::memory_order_acquire) != 0; }
  void TogglePause() {
    m_PauseRequest.fetch_xor(1, std::memory_order_acq_rel);
    Wake();
  }
  // Makes the thread run a pass now (a command, a volume, a pause: anything
  // it reads). Between passes the thread sleeps until woken, or until its
  // buffer needs the next refill.
  void Wake();
  // From an accepted start until the track has closed that sound.
  bool IsActive() const { return m_Active.load(std::memory_order_acquire) != 0; }
  // The state as the main thread sees it: a posted start reads 1 (6 over a
  // sound), a posted stop 5, until the thread has taken the command.
  int32_t GetState() const;
  const SoundDef* GetDefinition() const { return m_Def.load(std::memory_order_acquire); }
  // The file of the sound the thread has taken (null when none).
  File_Request* GetRequest() const { return m_Request.load(std::memory_order_acquire); }

  // One pass of the thread's loop.
  void Pass();
  // How long the thread may sleep after a pass, in ms; -1: until woken.
  int32_t IdleWaitMs() const;
  // Passes the thread has run; once it stops growing the thread sleeps.
  uint32_t GetPasses() const { return m_Passes.load(std::memory_order_acquire); }
  void StopThread();  // exit flag, join; idempotent
  // The thread again after a StopThread (a start-up after a shut-down), the
  // track idle and not paused: a command posted while it was stopped is
  // dropped. Nothing for a track that runs or never had one.
  void RestartThread();
  bool HasThread() const { return m_Thread.joinable(); }

  // Refills half h (0 or 1); true when the end of the data has been reached.
  bool FillHalf(int half);
  bool CreateBuffer();
  void Close();

  // Thread side, for tests driving Pass.
  plat::AudioBuffer* GetBuffer() const { return m_Buffer.get(); }
  uint32_t GetBufferBytes() const { return m_BufferBytes; }
  bool IsOpening() const { return m_Opening; }
  int GetNextHalf() const { return m_NextHalf; }

 private:
  enum Command : int32_t { kCmdNone = 0, kCmdStart = 1, kCmdStop = 2, kCmdWriting = 3, kCmdTaking = 4 };
  void ThreadProc();
  void TakeCommand();
  void TryOpen();
  void ApplyVolume();
  int32_t LockCommand();  // main side: claims the command word for writing
  void WaitForWork();

  plat::AudioDevice* m_Device;
  std::unique_ptr<plat::AudioBuffer> m_Buffer;
  std::thread m_Thread;
  uint32_t m_BufferBytes = 0;
  std::unique_ptr<OggStream> m_Stream;
  std::unique_ptr<OggMemSource> m_Source;
  bool m_Threaded = false;
  std::atomic<uint8_t> m_Exit{0};
  std::atomic<uint32_t> m_Passes{0};
  std::atomic<uint32_t> m_Active{0};  // generation of the accepted start, 0 none
  bool m_EndOfData = false;
  std::atomic<File_Request*> m_Request{nullptr};
  std::atomic<int32_t> m_Volume{10000};
  std::atomic<int32_t> m_Pan{0};
  int32_t m_Loops = 1;
  std::atomic<uint8_t> m_PauseRequest{0};
  std::atomic<const SoundDef*> m_Def{nullptr};
  const std::atomic<float>* m_Master;
  const std::atomic<float>* m_Group;

  std::atomic<int32_t> m_State{kIdle};  // written by the track's side only
  std::atomic<int32_t> m_Command{kCmdNone};
  // The posted command's arguments; written only while the word reads
  // kCmdWriting, read only while it reads kCmdTaking.
  File_Request* m_CmdRequest = nullptr;
  int32_t m_CmdLoops = 1;
  uint32_t m_CmdGen = 0;
  uint32_t m_NextGen = 0;  // main thread only
  uint32_t m_Gen = 0;      // generation of the sound the track works on
  bool m_Opening = false;
  int m_NextHalf = 1;

  std::mutex m_WakeLock;
  std::condition_variable m_WakeCv;
  bool m_WakeFlag = false;
};

struct SoundCacheEntry {
  File_Request* request;  // owned
  uint32_t lastUse;   // ms
};

struct SoundMgrOptions {
  plat::AudioBackend backend = plat::AudioBackend::Sdl;
  bool threads = true;           // the 32 track threads and the cache thread
  SoundFileRequester requester;  // empty: the file manager's channel 0
};

class DS8_CSoundMgr {
 public:
  static constexpr int kTrackCount = 32;
  static constexpr int kBgmTracks = 3;  // 0..2 music, the rest effects
  static constexpr uint32_t kStartFilterMs = 50;
  static constexpr uint32_t kScanIntervalMs = 12000;
  static constexpr uint32_t kIdleFreeMs = 120000;

  DS8_CSoundMgr();  // SDL output, threads, the file manager
  explicit DS8_CSoundMgr(const SoundMgrOptions& options);
  ~DS8_CSoundMgr();
  DS8_CSoundMgr(const DS8_CSoundMgr&) = delete;
  DS8_CSoundMgr& operator=(const DS8_CSoundMgr&) = delete;

  // Opens the output and creates the 32 tracks; folder is the prefix of
  // every sound's path ("ArcFiles\STGData\sound\").
  bool Init(HWND window, const std::string& folder);
  // Track index, or -1 when nothing was started.
  int StartTrack(File_Request* request, int32_t track, int32_t loops, int32_t volume,
                 const SoundDef* def);
  void StopAll();
  void SetMasterVolume(float v);
  void SetBgmVolume(float v);
  void SetSeVolume(float v);
  float GetMasterVolume() const { return m_MasterVolume.load(); }
  float GetBgmVolume() const { return m_BgmVolume.load(); }
  float GetSeVolume() const { return m_SeVolume.load(); }
  // Ends and joins the track threads, then the cache thread; idempotent.
  void StopThreads();
  // A start-up after StopThreads: the threads run again (a manager made
  // without threads stays without), and the files and start times of the
  // earlier run are forgotten (the folder and the clock may have changed).
  // Nothing while the threads run.
  void Restart();

  int Play(const std::string& file, const SoundDef* def, int32_t track, int32_t loops,
           int32_t volume);
  File_Request* FindCache(const std::string& path);
  void AddCache(File_Request* request);
  void ClearCache();
  bool CheckRecentStart(File_Request* request);
  int FindTrackByPath(const std::string& path);
  // One pass of the cache thread (the thread sleeps 100 ms between passes).
  void CachePass();
  int CacheCount();  // files held

  int GetTrackCount() const { return m_TrackCount.load(std::memory_order_acquire); }
  DS8_CSoundTrack* GetTrack(int index);
  void ToggleSoundPause();  // flips every track's pause request
  uint32_t GetNoCount() const { return m_NoCount; }
  const std::string& GetFolder() const { return m_Folder; }
  plat::AudioDevice* GetDevice() const { return m_Device.get(); }

 private:
  void CacheProc();

  SoundMgrOptions m_Options;
  std::unique_ptr<plat::AudioDevice> m_Device;
  // Made by Init and published by the count: the cache thread reads them.
  std::array<std::unique_ptr<DS8_CSoundTrack>, kTrackCount> m_Tracks;
  std::atomic<int> m_TrackCount{0};
  std::string m_Folder;
  SoundFileRequester m_Requester;

  std::mutex m_CacheLock;
  std::vector<std::unique_ptr<SoundCacheEntry>> m_Cache;  // null: a free slot
  std::thread m_CacheThread;
  std::atomic<uint8_t> m_CacheExit{0};
  bool m_ScanStarted = false;
  uint32_t m_ScanStamp = 0;

  std::unordered_map<std::string, uint32_t> m_RecentStarts;  // path -> last accepted start
  uint32_t m_NoCount = 0;

  std::atomic<float> m_MasterVolume{1.0f};
  std::atomic<float> m_BgmVolume{1.0f};
  std::atomic<float> m_SeVolume{1.0f};
};

DS8_CSoundMgr* GetSoundMgr();
