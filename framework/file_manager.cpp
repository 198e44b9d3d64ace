/*
 * Loads game files on background threads, one loader with its own queue per channel. Request hands
 * a File_Request to its channel's loader, whose thread takes requests in order, tries the archive
 * index and the loose file as the load mode sets, fills in the data or an error, and marks the
 * request done; File_WaitDone polls for that mark. The loaders share the index and the load mode,
 * but each keeps its own open archive handles. Restart after StopThreads empties the index, so
 * archives have to be mounted again.
 */
#include "framework/file_manager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <new>

#include "framework/archive.h"
#include "platform/files.h"
#include "platform/text.h"

// ---- diagnostics

namespace {
std::mutex g_diagMu;
int g_diagCaptures = 0;
std::string g_diagText;
bool g_diagToStdout = true;
}  // namespace

void File_SetDiagToStdout(bool on) {
  std::lock_guard<std::mutex> lock(g_diagMu);
  g_diagToStdout = on;
}

void File_Diag(std::string_view text) {
  std::lock_guard<std::mutex> lock(g_diagMu);
  if (g_diagToStdout) {
    // CP932 inside, UTF-8 for the terminal.
    std::string utf8 = plat::Cp932ToUtf8(text);
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    std::fflush(stdout);
  }
  if (g_diagCaptures > 0) g_diagText.append(text);
}

File_DiagCapture::File_DiagCapture() {
  std::lock_guard<std::mutex> lock(g_diagMu);
  // Overlapping captures share one text, so only the outermost clears it; an inner one also sees
  // what came before it.
  if (g_diagCaptures++ == 0) g_diagText.clear();
}
File_DiagCapture::~File_DiagCapture() {
  std::lock_guard<std::mutex> lock(g_diagMu);
  --g_diagCaptures;
}
std::string File_DiagCapture::Text() {
  std::lock_guard<std::mutex> lock(g_diagMu);
  return g_diagText;
}

// ---- buffers, handles, strings

std::unique_ptr<uint8_t[]> File_TryAlloc(size_t count) {
  // The bytes are not zeroed. A count of 0 still gives a non-null pointer, so null means only that
  // memory ran out.
  return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[count]);
}

File_Handle& File_Handle::OpenRead(const std::string& p) {
  Close();
  path = p;
  std::string why;
  fd_ = plat::OpenFileForRead(p, &why);
  if (fd_ < 0) {
    std::string line = "Error Not Open " + plat::Utf8ToCp932(p);
    if (why != "not found") line += " (" + why + ")";
    File_Diag(line + "\n");
  }
  return *this;
}

// Empties a file that already exists. Unlike OpenRead, a failure prints nothing.
File_Handle& File_Handle::OpenWrite(const std::string& p) {
  Close();
  path = p;
  fd_ = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  return *this;
}

void File_Handle::Adopt(int fd, const std::string& p) {
  Close();
  fd_ = fd;
  path = p;
}

void File_Handle::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  path.clear();
}

bool File_Handle::GetSize(uint64_t* size) const {
  struct stat st;
  if (fd_ < 0 || fstat(fd_, &st) != 0 || st.st_size < 0) return false;
  *size = static_cast<uint64_t>(st.st_size);
  return true;
}

// Reads exactly n bytes or fails, and buf may then be partly filled. If 60 of 100 bytes arrive,
// the next pread asks for 40 at offset + 60. The file position is neither used nor moved.
bool File_Handle::ReadAt(uint64_t offset, void* buf, size_t n) const {
  if (fd_ < 0) return false;
  uint8_t* p = static_cast<uint8_t*>(buf);
  size_t got = 0;
  while (got < n) {
    ssize_t r = ::pread(fd_, p + got, n - got, static_cast<off_t>(offset + got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    got += static_cast<size_t>(r);
  }
  return true;
}

bool File_Handle::Write(const void* data, size_t n) {
  if (fd_ < 0) return false;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  size_t done = 0;
  while (done < n) {
    ssize_t w = ::write(fd_, p + done, n - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    done += static_cast<size_t>(w);
  }
  return true;
}

// Returns the bytes written including the 2-byte length, so 5 for "abc". 0 can only mean failure,
// as even an empty string takes 2.
uint32_t File_Handle::WriteString(std::string_view s) {
  std::vector<uint8_t> bytes;
  if (!File_AppendString(bytes, s)) return 0;
  if (!Write(bytes.data(), bytes.size())) return 0;
  return static_cast<uint32_t>(bytes.size());
}

// Cuts the text at its first NUL, but the cursor still moves past the whole stored length, so the
// next field is read from the right place.
bool File_ReadString(BoundedReader& cursor, std::string* out) {
  std::string raw;
  if (!cursor.ReadString16(raw)) return false;
  size_t zero = raw.find('\0');
  if (zero != std::string::npos) raw.resize(zero);
  *out = std::move(raw);
  return true;
}

// A string over 65535 bytes does not fit the length field and is refused with out unchanged. A
// size of 0x0102 is stored as 02 01.
bool File_AppendString(std::vector<uint8_t>& out, std::string_view s) {
  if (s.size() > 0xFFFF) return false;
  out.push_back(static_cast<uint8_t>(s.size() & 0xFF));
  out.push_back(static_cast<uint8_t>(s.size() >> 8));
  out.insert(out.end(), s.begin(), s.end());
  return true;
}

// ---- loader

File_Loader::File_Loader(std::atomic<int32_t>* loadMode, File_ArcIndex* index)
    : loadMode_(loadMode), index_(index) {
  // Everything the thread reads is in place before it starts.
  thread_ = std::thread([this] { Run(); });
}

File_Loader::~File_Loader() { Stop(); }

void File_Loader::Push(File_Request* req) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (!stop_) {
      queue_.push_back(req);
      cv_.notify_one();
      return;
    }
  }
  // Once stopped, no thread would serve the request; it is done at once, without data, so that a
  // waiter does not hang.
  req->MarkDone();
}

void File_Loader::Stop() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
    cv_.notify_all();
  }
  // Joined without the lock, which Run needs to see stop_. A request being served is finished
  // first.
  if (thread_.joinable()) thread_.join();
}

void File_Loader::Restart() {
  if (thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Must be false before the thread starts, or Run would return at once.
    stop_ = false;
  }
  // Archive handles of an earlier run: the archives may have been replaced
  // since, and the mount that follows names them afresh.
  archives_.clear();
  thread_ = std::thread([this] { Run(); });
}

void File_Loader::SetBaseFolder(const std::string& base) {
  std::lock_guard<std::mutex> lock(mu_);
  base_ = base.empty() ? "." : base;
}

void File_Loader::Run() {
  for (;;) {
    File_Request* req = nullptr;
    {
      std::unique_lock<std::mutex> lock(mu_);
      // Request and Stop notify, so an idle loader sleeps until there is work.
      cv_.wait(lock, [this] { return stop_ || !queue_.empty(); });
      // Tested before the queue, so requests still waiting stay queued for the thread that Restart
      // starts.
      if (stop_) return;
      req = queue_.front();
      queue_.pop_front();
      // Copied under the lock, as SetBaseFolder may change base_ during the load; the change takes
      // effect with the next request.
      servingBase_ = base_;
    }
    Serve(req);
  }
}

void File_Loader::Serve(File_Request* req) {
  // Read for each request, so a change also applies to requests already queued. An unknown mode
  // loads nothing.
  switch (loadMode_->load(std::memory_order_acquire)) {
    case kLoadArchiveOnly:
      LoadFromArchive(req);
      break;
    case kLoadArchiveThenLoose:
      if (!LoadFromArchive(req)) LoadFile(req);
      break;
    case kLoadLooseOnly:
      LoadFile(req);
      break;
    case kLoadLooseThenArchive:
      if (!LoadFile(req)) LoadFromArchive(req);
      break;
    default:
      break;
  }
  // Comes last: a waiter may use or free req from here on.
  req->MarkDone();
}

// Success sets data and size and clears the error, which drops what a failed archive try left
// there.
bool File_Loader::LoadFile(File_Request* req) {
  auto fail = [&](const std::string& why) {
    req->error = why;
    return false;
  };
  std::string real = plat::ResolveAssetPath(req->path, servingBase_);
  if (real.empty()) {
    File_Diag("Error Not Open " + req->path + "\n");
    // A damaged archive entry says more than the missing loose file.
    if (!req->error.empty()) return false;
    return fail("not found (neither in an archive nor as a file)");
  }
  std::string name = plat::Utf8ToCp932(real);
  std::string why;
  int fd = plat::OpenFileForRead(real, &why);
  if (fd < 0) {
    File_Diag("Error Not Open " + name + " (" + why + ")\n");
    return fail(name + ": " + why);
  }
  File_Handle h;
  h.Adopt(fd, real);
  uint64_t size = 0;
  if (!h.GetSize(&size)) return fail(name + ": size unknown");
  if (size == 0) return fail(name + ": empty");
  if (size > 0xFFFFFFFFull) return fail(name + ": larger than 4 GB");
  std::unique_ptr<uint8_t[]> buf = File_TryAlloc(static_cast<size_t>(size));
  if (!buf) return fail(name + ": no memory for " + std::to_string(size) + " bytes");
  // A short read is a failed load, not a shorter file.
  if (!h.ReadAt(0, buf.get(), static_cast<size_t>(size))) return fail(name + ": read error");
  req->data = std::move(buf);
  req->size = static_cast<uint32_t>(size);
  req->error.clear();
  return true;
}

// Keeps each archive open for later requests; a failed open is not kept and is tried again next
// time. archives_ needs no lock, because Restart touches it only while no thread runs.
File_Handle* File_Loader::OpenArchiveFile(const std::string& archivePath) {
  for (CacheEntry& e : archives_)
    if (e.path == archivePath) return e.handle.get();
  auto h = std::make_unique<File_Handle>();
  h->OpenRead(archivePath);
  if (!h->IsOpen()) return nullptr;
  archives_.push_back({archivePath, std::move(h)});
  return archives_.back().handle.get();
}

// False with req->error untouched means there is no such entry; false with an error set means the
// entry is there but could not be read.
bool File_Loader::LoadFromArchive(File_Request* req) {
  if (!index_) return false;
  const File_ArcEntry* entry = index_->Find(req->path);
  if (!entry) return false;
  // An entry that is there but cannot be read: which archive, and why.
  std::string in = "in " + plat::Utf8ToCp932(*entry->archivePath) + ": ";
  auto fail = [&](const std::string& why) {
    req->error = in + why;
    return false;
  };
  File_Handle* h = OpenArchiveFile(*entry->archivePath);
  if (!h) return fail("the archive cannot be opened");
  if (entry->method != kArcMethodStored && entry->method != kArcMethodRle)
    return fail("unknown packing method " + std::to_string(entry->method));
  // Refused before anything is allocated or read: no game file is that large.
  auto tooLarge = [&](const char* what, uint32_t n) {
    std::string why = what + std::to_string(n) + " bytes, more than a game file may have (" +
                      std::to_string(kArcMaxEntrySize) + ")";
    File_Diag("archive entry refused: " + req->path + " " + in + why + "\n");
    return fail(why);
  };
  if (entry->size > kArcMaxEntrySize) return tooLarge("an entry of ", entry->size);
  std::unique_ptr<uint8_t[]> stored = File_TryAlloc(entry->size);
  if (!stored) return fail("no memory for " + std::to_string(entry->size) + " bytes");
  if (!h->ReadAt(entry->offset, stored.get(), entry->size)) return fail("read error");
  // The size a packed entry claims is in the bytes just read: refused before
  // its room is allocated.
  uint32_t claim = 0;
  // Bytes 00 00 00 20 claim 536870912, over the limit of 268435456. With fewer than 4 bytes
  // ReadU32 fails, and File_DecodeRle refuses the entry below.
  if (entry->method == kArcMethodRle && BoundedReader(stored.get(), entry->size).ReadU32(claim) &&
      claim > kArcMaxEntrySize)
    return tooLarge("an entry that unpacks to ", claim);
  req->error.clear();
  // A stored entry of size 0 succeeds with 0 bytes, while LoadFile refuses an empty file.
  if (entry->method == kArcMethodStored) {
    req->data = std::move(stored);
    req->size = entry->size;
    return true;
  }
  std::unique_ptr<uint8_t[]> out;
  uint32_t outSize = 0;
  if (!File_DecodeRle(stored.get(), entry->size, &out, &outSize)) return fail("damaged run-length data");
  req->error.clear();
  req->data = std::move(out);
  req->size = outSize;
  return true;
}

// ---- manager

std::atomic<int32_t>* GetLoadMode() {
  static std::atomic<int32_t> mode{kLoadLooseOnly};
  return &mode;
}

File_Manager::File_Manager() : File_Manager(GetLoadMode(), GetArcIndex()) {}

File_Manager::File_Manager(std::atomic<int32_t>* loadMode, File_ArcIndex* index)
    : loadMode_(loadMode), index_(index) {
  for (auto& l : loaders_) l = std::make_unique<File_Loader>(loadMode_, index_);
}

File_Manager::~File_Manager() { StopThreads(); }

// The caller gets the request at once, and nothing here deletes it. A channel out of range gives
// one already done, without data.
File_Request* File_Manager::Request(int channel, std::string_view path) {
  auto* req = new File_Request;
  req->path.assign(path);
  if (channel < 0 || channel >= kFileChannels) {
    req->MarkDone();
    return req;
  }
  loaders_[channel]->Push(req);
  return req;
}

File_Request* File_Manager::RequestSync(int channel, std::string_view path) {
  File_Request* req = Request(channel, path);
  // About 49 days, in effect no timeout, so the result is not looked at.
  File_WaitDone(req, 0xFFFFFFFFu);
  return req;
}

void File_Manager::StopThreads() {
  for (auto& l : loaders_) l->Stop();
}

void File_Manager::Restart() {
  bool stopped = false;
  for (auto& l : loaders_) stopped = stopped || !l->Running();
  // With all loaders running nothing happens, and the mounted entries stay.
  if (!stopped) return;
  // Before the loaders run: none of them is reading an entry.
  if (index_) index_->Clear();
  for (auto& l : loaders_) l->Restart();
}

void File_Manager::SetBaseFolder(const std::string& base) {
  for (auto& l : loaders_) l->SetBaseFolder(base);
}

File_Manager* GetFileManager() {
  // The index and the load mode are made first, so they outlive the manager.
  GetLoadMode();
  GetArcIndex();
  static File_Manager instance;
  return &instance;
}

// Each round sleeps at least 1 ms, so the wait can outlast timeoutMs. A timeout of 0 only tests
// the mark, without sleeping.
bool File_WaitDone(const File_Request* req, uint32_t timeoutMs) {
  // Real sleeps, counted: a test's fake clock must not make this spin.
  for (uint64_t waited = 0; !req->IsDone(); ++waited) {
    if (waited >= timeoutMs) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}
