#include "framework/archive.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "framework/bounded_reader.h"
#include "framework/file_manager.h"
#include "platform/files.h"
#include "platform/text.h"

namespace {

constexpr size_t kMinArchiveSize = 12;   // magic + trailer
constexpr size_t kMinRecordSize = kArcRecordHead;
constexpr uint32_t kMaxRunPerPacket = 127;
// How often a mount's stop test is looked at while a table is read, and
// while its records are put in order.
constexpr int32_t kStopEvery = 4096;
// The refusal of a count past the entry limit names it.
constexpr char kMoreEntriesThanAllowed[] = "more than 1000000 entries";
static_assert(kArcMaxEntries == 1000000, "the refusal line names the entry limit");

void RleError() { File_Diag("展開エラー\n"); }

// A refusal's line, said after the memory that failed has been given back;
// when even the line finds none, the refusal stands without it.
void SayRefused(const char* why, const std::string& path) {
  try {
    File_Diag(std::string("archive refused (") + why + "): " + plat::Utf8ToCp932(path) + "\n");
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace

namespace {

bool TableRange(uint64_t fileSize, uint64_t tableOffset, uint64_t* tableSize) {
  if (fileSize < kMinArchiveSize) return false;
  uint64_t tableEnd = fileSize - 8;
  // The count (4 bytes) must lie between T and the trailer.
  if (tableOffset > tableEnd || tableEnd - tableOffset < 4) return false;
  *tableSize = tableEnd - tableOffset;
  return true;
}

// Where an archive's bytes come from: its image in memory, or its file.
class ArcSource {
 public:
  virtual ~ArcSource() = default;
  virtual bool ReadAt(uint64_t offset, void* buf, size_t n) = 0;
};

class MemorySource final : public ArcSource {
 public:
  MemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool ReadAt(uint64_t offset, void* buf, size_t n) override {
    if (offset > size_ || n > size_ - offset) return false;
    if (n) std::memcpy(buf, data_ + offset, n);
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
};

class FileSource final : public ArcSource {
 public:
  explicit FileSource(const File_Handle& h) : h_(h) {}
  bool ReadAt(uint64_t offset, void* buf, size_t n) override { return h_.ReadAt(offset, buf, n); }

 private:
  const File_Handle& h_;
};

// What the archives mounted before leave to the next one's table.
struct TableRoom {
  uint64_t entries = kArcMaxAllEntries;
  uint64_t bytes = kArcMaxAllTableBytes;
};

// The records' bytes in order, read from the source a chunk at a time as the
// records need them: what is read and held grows with the records, not with
// the space between the table and the trailer, and stops at kArcMaxTableBytes
// or at the room left, whichever comes first.
class TableCursor {
 public:
  TableCursor(ArcSource& src, uint64_t begin, uint64_t end, uint64_t room)
      : src_(src), next_(begin), end_(end), begin_(begin), own_(begin + kArcMaxTableBytes),
        limit_(begin + std::min(kArcMaxTableBytes, room)), bufBegin_(begin) {}
  bool ReadFailed() const { return readFailed_; }
  bool PastLimit() const { return pastLimit_; }
  // Stopped by the room left, where the archive's own limit would not have.
  bool PastRoom() const { return pastRoom_; }
  uint64_t Used() const { return next_ - begin_; }

  // n more bytes lie before the trailer and within the limit.
  bool Has(uint64_t n) {
    if (n > end_ - next_) return false;
    if (n > limit_ - next_) {
      pastLimit_ = true;
      pastRoom_ = n <= own_ - next_;
      return false;
    }
    return true;
  }
  bool Read(void* out, size_t n) {
    if (readFailed_ || !Has(n)) return false;
    uint8_t* dst = static_cast<uint8_t*>(out);
    while (n > 0) {
      uint64_t held = bufBegin_ + buf_.size() - next_;
      if (held == 0) {
        bufBegin_ = next_;
        if (n >= kChunk) {  // a long name goes straight to its place
          buf_.clear();
          if (!src_.ReadAt(next_, dst, n)) return ReadFail();
          next_ += n;
          bufBegin_ = next_;  // the empty buffer starts where the next read does
          return true;
        }
        buf_.resize(static_cast<size_t>(std::min<uint64_t>(kChunk, std::min(end_, limit_) - next_)));
        if (!src_.ReadAt(next_, buf_.data(), buf_.size())) return ReadFail();
        held = buf_.size();
      }
      const size_t take = static_cast<size_t>(std::min<uint64_t>(n, held));
      std::memcpy(dst, buf_.data() + (next_ - bufBegin_), take);
      dst += take;
      n -= take;
      next_ += take;
    }
    return true;
  }
  template <class T>
  bool ReadLE(T& v) {
    uint8_t b[sizeof(T)];
    if (!Read(b, sizeof b)) return false;
    v = 0;
    for (size_t i = 0; i < sizeof b; ++i) v |= static_cast<T>(static_cast<T>(b[i]) << (8 * i));
    return true;
  }

 private:
  static constexpr size_t kChunk = kArcTableChunk;
  bool ReadFail() {
    readFailed_ = true;
    return false;
  }
  ArcSource& src_;
  uint64_t next_, end_, begin_, own_, limit_, bufBegin_;
  std::vector<uint8_t> buf_;
  bool readFailed_ = false, pastLimit_ = false, pastRoom_ = false;
};

bool ReadRecord(TableCursor& r, uint64_t fileSize, File_ArcRecord* rec) {
  uint32_t nameLen = 0;
  if (!r.ReadLE(rec->offset) || !r.ReadLE(rec->size) || !r.ReadLE(rec->method) || !r.ReadLE(nameLen))
    return false;
  if (!r.Has(nameLen)) return false;
  rec->name.resize(nameLen);
  if (!r.Read(rec->name.data(), nameLen)) return false;
  // offset + size inside the file, without overflow.
  return rec->offset <= fileSize && rec->size <= fileSize - rec->offset;
}

// The table of an archive of fileSize bytes: the trailer, the count, then
// the records, each step bounded by the one before and by the room left.
// With a path, the mount's lines and the cause of a refusal are written.
// recordBytes: what the records took. stop, when given, is looked at every
// kStopEvery records from the first (null: never); once it is true the table
// is given up (false, out untouched, no refusal line).
bool ReadArcTable(ArcSource& src, uint64_t fileSize, const std::string* path, const TableRoom& room,
                  std::vector<File_ArcRecord>* out, uint64_t* recordBytes = nullptr,
                  const File_StopTest* stop = nullptr) {
  auto refuse = [&](const char* why) {
    if (path) SayRefused(why, *path);
    return false;
  };
  uint8_t word[8];
  uint64_t tableOffset = 0, tableSize = 0;
  if (fileSize < kMinArchiveSize || !src.ReadAt(fileSize - 8, word, 8)) return refuse("too short");
  BoundedReader(word, 8).ReadU64(tableOffset);
  if (path) File_Diag("表位置[" + std::to_string(tableOffset) + "]\n");
  if (!TableRange(fileSize, tableOffset, &tableSize)) return refuse("table outside the file");
  int32_t count = 0;
  if (!src.ReadAt(tableOffset, word, 4)) return refuse("table unreadable");
  BoundedReader(word, 4).ReadI32(count);
  if (path) {
    char line[64];
    std::snprintf(line, sizeof line, "ファイル数[%d]\n", count);
    File_Diag(line);
  }
  // No entries, whatever follows; no writer makes such a table, so it is said.
  if (count < 0) {
    if (path) File_Diag("archive has no entries (negative entry count): " + plat::Utf8ToCp932(*path) + "\n");
    count = 0;
  }
  // Before anything else is read: the records the count announces must fit
  // between it and the trailer, and be few enough to keep.
  if (uint64_t(count) * kMinRecordSize > tableSize - 4) return refuse("bad entry table");
  if (count > kArcMaxEntries) return refuse(kMoreEntriesThanAllowed);
  if (uint64_t(count) > room.entries) return refuse("too many entries in all archives");
  const char* why = nullptr;
  try {
    TableCursor r(src, tableOffset + 4, fileSize - 8, room.bytes);
    std::vector<File_ArcRecord> records;
    for (int32_t i = 0; i < count && !why; ++i) {
      if (i % kStopEvery == 0 && stop && (*stop)()) return false;  // what was read is given back
      File_ArcRecord rec;
      if (ReadRecord(r, fileSize, &rec))
        records.push_back(std::move(rec));
      else
        why = r.ReadFailed() ? "table unreadable" : r.PastLimit() ? "entry table too large" : "bad entry table";
    }
    if (why && r.PastRoom()) why = "entry tables too large in all archives";
    if (!why) {
      *out = std::move(records);
      if (recordBytes) *recordBytes = r.Used();
    }
  } catch (const std::bad_alloc&) {
    why = "no memory for the entry table";  // what was read is given back first
  }
  if (why) return refuse(why);
  return true;
}

}  // namespace

bool File_ParseArchiveBytes(const uint8_t* data, size_t size, std::vector<File_ArcRecord>* out) {
  MemorySource src(data, data ? size : 0);
  return ReadArcTable(src, data ? size : 0, nullptr, TableRoom{}, out);
}

bool File_DecodeRle(const uint8_t* stored, uint32_t storedSize, std::unique_ptr<uint8_t[]>* data,
                    uint32_t* size) {
  BoundedReader r(stored, storedSize);
  uint32_t unpacked = 0;
  if (!r.ReadU32(unpacked)) {
    RleError();
    return false;
  }
  // No game file is that large, and no packet sequence expands beyond 127
  // bytes per 2 stored bytes: refuse before allocating what the header claims.
  if (unpacked > kArcMaxEntrySize || uint64_t(unpacked) > uint64_t(r.Remaining() / 2) * kMaxRunPerPacket) {
    RleError();
    return false;
  }
  std::unique_ptr<uint8_t[]> buf = File_TryAlloc(unpacked);
  if (!buf) {
    RleError();
    return false;
  }
  uint32_t pos = 0;
  uint8_t* dst = buf.get();
  while (!r.AtEnd()) {
    uint8_t c = 0;
    r.ReadU8(c);
    uint32_t n = c >= 0x80 ? c - 0x80u : c;
    // A run needs its byte, a literal its c bytes; neither may overrun.
    const uint8_t* src = r.Peek(c >= 0x80 ? 1 : c);
    if (!src || n > unpacked - pos) {
      RleError();
      return false;
    }
    if (c >= 0x80) {
      std::memset(dst + pos, *src, n);
      r.Skip(1);
    } else {
      std::memcpy(dst + pos, src, n);
      r.Skip(n);
    }
    pos += n;
  }
  if (pos != unpacked) {
    RleError();
    return false;
  }
  *data = std::move(buf);
  *size = unpacked;
  return true;
}

namespace {

// ProbeArchive; tooShort: the file was opened but its size is less than the
// magic's. The mount goes by the size the file system gives, so the probe
// does too: a file of /proc whose size reads 0 is not read, whatever a read
// would give.
int32_t Probe(const std::string& path, bool* tooShort) {
  File_Handle h;
  h.OpenRead(path);
  uint8_t magic[4];
  if (!h.IsOpen()) return -1;
  uint64_t size = 0;
  if (!h.GetSize(&size) || size < sizeof magic) {
    *tooShort = true;
    return -1;
  }
  if (!h.ReadAt(0, magic, 4)) return -1;
  if (magic[0] != 'A' || magic[1] != 'C') return -1;
  // "00" + the two characters, read as a decimal number up to a non-digit.
  int32_t v = 0;
  for (int i = 2; i < 4; ++i) {
    if (magic[i] < '0' || magic[i] > '9') break;
    v = v * 10 + (magic[i] - '0');
  }
  return v;
}

}  // namespace

int32_t File_ArcIndex::ProbeArchive(const std::string& path) {
  bool tooShort = false;
  return Probe(path, &tooShort);
}

bool File_ArcIndex::ScanDirectory(std::string_view folder, std::vector<std::string>* paths,
                                  const std::string& base) {
  // The data was made on a case-insensitive file system.
  std::string dir = plat::ResolveAssetFolder(folder, base.empty() ? std::string(".") : base);
  std::vector<plat::DirEntry> list;
  if (dir.empty() || !plat::ListDirectory(dir, list)) return false;
  paths->clear();
  for (const plat::DirEntry& e : list) {
    if (e.isDirectory) continue;
    std::string p = dir + "/" + e.name;
    bool tooShort = false;
    if (Probe(p, &tooShort) > 0)
      paths->push_back(p);
    else if (tooShort)  // an empty or cut archive is no news otherwise
      SayRefused("too short", p);
  }
  return true;
}

bool File_ArcIndex::MountDirectory(std::string_view folder, const std::string& base,
                                   const File_StopTest& stop) {
  const File_StopTest* test = stop ? &stop : nullptr;
  auto stopping = [&] { return test && (*test)(); };
  if (stopping()) return false;
  std::vector<std::string> paths;
  if (!ScanDirectory(folder, &paths, base)) return false;
  // One damaged archive does not hide the ones after it; a stop ends the
  // mount, in a table or before the next archive.
  bool all = true;
  for (const std::string& p : paths) {
    if (stopping()) return false;
    if (!Mount(p, test)) all = false;
  }
  return all;
}

bool File_ArcIndex::Mount(const std::string& path, const File_StopTest* stop) {
  File_Diag("//-------------------------\n// " + plat::Utf8ToCp932(path) + "\n//-------------------------\n");
  File_Handle h;
  h.OpenRead(path);
  if (!h.IsOpen()) {
    SayRefused("cannot be opened", path);
    return false;
  }
  uint64_t fileSize = 0;
  if (!h.GetSize(&fileSize)) fileSize = 0;  // refused as too short
  FileSource src(h);
  std::lock_guard<std::mutex> mounting(mountMu_);
  TableRoom room;
  {
    std::lock_guard<std::mutex> lock(mu_);
    room = {kArcMaxAllEntries - tableEntries_, kArcMaxAllTableBytes - tableBytes_};
  }
  // The archive's entries are made apart from the index, so that running out
  // of memory leaves the index as it was; they are then moved in without
  // allocating, once the path has its place.
  decltype(entries_) mine;
  std::unique_ptr<const std::string> kept;
  uint64_t count = 0, recordBytes = 0;
  try {
    kept = std::make_unique<const std::string>(path);
    std::vector<File_ArcRecord> records;
    if (!ReadArcTable(src, fileSize, &path, room, &records, &recordBytes, stop)) return false;
    count = records.size();
    // Within one archive the first record of a name wins. The stop is looked
    // at here too (a large table takes longer to put in order than to read):
    // what was made is given back, and the index stays as it was.
    for (size_t i = 0; i < records.size(); ++i) {
      if (i % kStopEvery == 0 && stop && (*stop)()) return false;
      File_ArcRecord& rec = records[i];
      mine.try_emplace(std::move(rec.name), File_ArcEntry{kept.get(), rec.offset, rec.size, rec.method});
    }
    std::lock_guard<std::mutex> lock(mu_);
    paths_.push_back(std::move(kept));  // the last step that may throw
    // Names already there keep the archive mounted first; into an empty
    // index the archive's entries go whole, without a node's insertion.
    if (entries_.empty())
      entries_.swap(mine);
    else
      entries_.merge(mine);
    tableEntries_ += count;
    tableBytes_ += recordBytes;
  } catch (const std::bad_alloc&) {
    mine.clear();
    SayRefused("no memory for the entry table", path);
    return false;
  }
  return true;
}

const File_ArcEntry* File_ArcIndex::Find(std::string_view name) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = entries_.find(name);
  return it == entries_.end() ? nullptr : &it->second;
}

void File_ArcIndex::Clear() {
  std::lock_guard<std::mutex> mounting(mountMu_);
  std::lock_guard<std::mutex> lock(mu_);
  entries_.clear();
  paths_.clear();
  tableEntries_ = tableBytes_ = 0;
}

size_t File_ArcIndex::Count() {
  std::lock_guard<std::mutex> lock(mu_);
  return entries_.size();
}

File_ArcIndex* GetArcIndex() {
  // Never destroyed: at the process's end the system takes a large index
  // back far faster than its destructor frees it node by node, and a game
  // that ends after a request must end within the request's grace.
  static File_ArcIndex* const instance = new File_ArcIndex;
  return instance;
}
