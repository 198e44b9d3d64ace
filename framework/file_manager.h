// File manager: four loader threads read asset files whole, from a mounted
// archive or as loose files, so the main thread never waits on the disk.
//
// Requesting a file (main thread), by the system's relative name (CP932,
// '\' separators) and a channel 0..3 (0 font/effect/stage/sounds, 1 sprite
// images, 2 models, 3 motions):
//
//   File_Request* req = GetFileManager()->Request(2, "ArcFiles\\STGData\\model\\a.qob");
//   ...on each later frame:
//   if (req->IsDone()) {
//     if (req->data) Use(req->data.get(), req->size);  // null: not read
//     req->Delete();  // once, and only after IsDone()
//   }
//
// The bytes may be taken over with std::move(req->data) before Delete.
// Requests on one channel are served in order. Tests and tools that want the
// bytes at once use RequestSync (or File_WaitDone on an earlier request).
// A test points a manager at its own folder with SetBaseFolder(dir): loose
// files are looked up below it (default: the current folder).
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "framework/bounded_reader.h"

class File_ArcIndex;

// Load modes: what a loader tries for a request.
inline constexpr int32_t kLoadNothing = 0;
inline constexpr int32_t kLoadArchiveOnly = 1;
inline constexpr int32_t kLoadArchiveThenLoose = 2;  // the game's mode
inline constexpr int32_t kLoadLooseOnly = 3;          // the mode at start
inline constexpr int32_t kLoadLooseThenArchive = 4;
inline constexpr int kFileChannels = 4;

struct File_Request {
  // Set by the loader after data and size, whatever the outcome.
  std::atomic<uint8_t> done{0};
  std::string path;  // as requested; the archive key
  uint32_t size = 0;
  std::unique_ptr<uint8_t[]> data;  // the whole file, or null
  std::string error;  // without data: what was wrong (CP932), for the user

  bool IsDone() const { return done.load(std::memory_order_acquire) != 0; }
  void MarkDone() { done.store(1, std::memory_order_release); }
  void Delete() { delete this; }
};

// Buffer of count bytes or null; never throws. Count 0 gives a non-null
// empty buffer.
std::unique_ptr<uint8_t[]> File_TryAlloc(size_t count);

// A file opened for reading or writing by file-system path (UTF-8).
class File_Handle {
 public:
  File_Handle() = default;
  ~File_Handle() { Close(); }
  File_Handle(const File_Handle&) = delete;
  File_Handle& operator=(const File_Handle&) = delete;

  // A failed open writes "Error Not Open <path>" to the standard output.
  File_Handle& OpenRead(const std::string& path);
  // Creates or truncates.
  File_Handle& OpenWrite(const std::string& path);
  // Takes over an open descriptor.
  void Adopt(int fd, const std::string& path);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  bool GetSize(uint64_t* size) const;
  // Exactly n bytes at offset, or false.
  bool ReadAt(uint64_t offset, void* buf, size_t n) const;
  bool Write(const void* data, size_t n);
  // The on-disk string: u16 length and the bytes. Returns 2 + length, or 0
  // (nothing written) for a string of 65536 bytes or more or a failed write.
  uint32_t WriteString(std::string_view s);

  std::string path;

 private:
  int fd_ = -1;
};

// Reads an on-disk string; the text ends at its first zero byte, the cursor
// moves past all its bytes. false when the string passes the end.
bool File_ReadString(BoundedReader& cursor, std::string* out);
// Appends an on-disk string to a byte buffer; false (nothing appended) for a
// string of 65536 bytes or more.
bool File_AppendString(std::vector<uint8_t>& out, std::string_view s);

// Diagnostics a user never sees go to the standard output (CP932 text, UTF-8
// on the way out: a file-system path goes in as plat::Utf8ToCp932(path));
// tests may collect them while a capture is alive.
void File_Diag(std::string_view text);
// Fuzz targets and benchmarks turn the standard-output copy off.
void File_SetDiagToStdout(bool on);
class File_DiagCapture {
 public:
  File_DiagCapture();
  ~File_DiagCapture();
  File_DiagCapture(const File_DiagCapture&) = delete;
  File_DiagCapture& operator=(const File_DiagCapture&) = delete;
  std::string Text();
};

class File_Loader {
 public:
  File_Loader(std::atomic<int32_t>* loadMode, File_ArcIndex* index);
  ~File_Loader();
  File_Loader(const File_Loader&) = delete;
  File_Loader& operator=(const File_Loader&) = delete;

  void Push(File_Request* req);
  void Stop();  // idempotent; queued requests stay with their requesters
  // Starts the thread again after a Stop (a start-up after a shut-down);
  // requests still queued are served in order. Nothing when it runs.
  void Restart();
  bool Running() const { return thread_.joinable(); }
  void SetBaseFolder(const std::string& base);

  // Loader-thread work, public for tests that drive a stopped loader.
  void Serve(File_Request* req);
  bool LoadFile(File_Request* req);
  bool LoadFromArchive(File_Request* req);
  File_Handle* OpenArchiveFile(const std::string& archivePath);

 private:
  struct CacheEntry {
    std::string path;
    std::unique_ptr<File_Handle> handle;
  };
  void Run();

  std::atomic<int32_t>* loadMode_;
  File_ArcIndex* index_;
  std::mutex mu_;  // guards queue_, stop_, base_
  std::condition_variable cv_;
  std::deque<File_Request*> queue_;
  bool stop_ = false;
  std::string base_ = ".";
  std::string servingBase_ = ".";     // loader thread only
  std::vector<CacheEntry> archives_;  // loader thread only
  std::thread thread_;
};

class File_Manager {
 public:
  // The game's manager: the process-wide load mode and archive index.
  File_Manager();
  // A manager of its own (tests).
  File_Manager(std::atomic<int32_t>* loadMode, File_ArcIndex* index);
  ~File_Manager();
  File_Manager(const File_Manager&) = delete;
  File_Manager& operator=(const File_Manager&) = delete;

  // Never null. A channel outside 0..3, or a request after StopThreads,
  // comes back done with no data.
  File_Request* Request(int channel, std::string_view path);
  // Request, then wait until done.
  File_Request* RequestSync(int channel, std::string_view path);
  void StopThreads();  // stops and joins the four loaders; idempotent
  // A start-up after StopThreads: the archive index is emptied for the
  // mount that follows, then the loaders run again. Nothing while they run.
  void Restart();

  void SetLoadMode(int32_t mode) { loadMode_->store(mode, std::memory_order_release); }
  int32_t LoadMode() const { return loadMode_->load(std::memory_order_acquire); }
  void SetBaseFolder(const std::string& base);
  File_ArcIndex* ArcIndex() const { return index_; }

 private:
  std::atomic<int32_t>* loadMode_;
  File_ArcIndex* index_;
  std::unique_ptr<File_Loader> loaders_[kFileChannels];
};

File_Manager* GetFileManager();
// The process-wide load mode (3 until the framework sets 2).
std::atomic<int32_t>* GetLoadMode();
// Waits until the request is done; false after timeoutMs without it.
bool File_WaitDone(const File_Request* req, uint32_t timeoutMs = 60000);
