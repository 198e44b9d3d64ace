#include "framework/archive.h"


#include <cstdio>
#include <cstring>

#include "framework/bounded_reader.h"
#include "framework/file_manager.h"
#include "platform/files.h"
#include "platform/text.h"

namespace {

constexpr size_t kMinArchiveSize = 12;   // magic + trailer
constexpr size_t kMinRecordSize = 17;    // offset, size, method, name length
constexpr uint32_t kMaxRunPerPacket = 127;

void RleError() { File_Diag("展開エラー\n"); }

}  // namespace

bool File_ArcTableRange(uint64_t fileSize, uint64_t tableOffset, uint64_t* tableSize) {
  if (fileSize < kMinArchiveSize) return false;
  uint64_t tableEnd = fileSize - 8;
  // The count (4 bytes) must lie between T and the trailer.
  if (tableOffset > tableEnd || tableEnd - tableOffset < 4) return false;
  *tableSize = tableEnd - tableOffset;
  return true;
}

bool File_ParseArcTable(const uint8_t* table, size_t tableSize, uint64_t fileSize,
                        std::vector<File_ArcRecord>* out) {
  BoundedReader r(table, tableSize);
  int32_t count = 0;
  if (!r.ReadI32(count)) return false;
  if (count < 0) count = 0;  // no entries, whatever follows
  if (!r.CheckCount(static_cast<uint64_t>(count), kMinRecordSize)) return false;
  std::vector<File_ArcRecord> records;
  records.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    File_ArcRecord rec;
    uint32_t nameLen = 0;
    if (!r.ReadU64(rec.offset) || !r.ReadU32(rec.size) || !r.ReadU8(rec.method) ||
        !r.ReadU32(nameLen))
      return false;
    const uint8_t* name = r.Peek(nameLen);
    if (!name) return false;
    rec.name.assign(reinterpret_cast<const char*>(name), nameLen);
    r.Skip(nameLen);
    // offset + size inside the file, without overflow.
    if (rec.offset > fileSize || rec.size > fileSize - rec.offset) return false;
    records.push_back(std::move(rec));
  }
  *out = std::move(records);
  return true;
}

bool File_ParseArchiveBytes(const uint8_t* data, size_t size, std::vector<File_ArcRecord>* out) {
  BoundedReader r(data, size);
  uint64_t tableOffset = 0, tableSize = 0;
  if (size < kMinArchiveSize || !r.Seek(size - 8) || !r.ReadU64(tableOffset)) return false;
  if (!File_ArcTableRange(size, tableOffset, &tableSize)) return false;
  return File_ParseArcTable(data + tableOffset, static_cast<size_t>(tableSize), size, out);
}

bool File_DecodeRle(const uint8_t* stored, uint32_t storedSize, std::unique_ptr<uint8_t[]>* data,
                    uint32_t* size) {
  BoundedReader r(stored, storedSize);
  uint32_t unpacked = 0;
  if (!r.ReadU32(unpacked)) {
    RleError();
    return false;
  }
  // No packet sequence expands beyond 127 bytes per 2 stored bytes: refuse
  // before allocating what the header claims.
  if (uint64_t(unpacked) > uint64_t(r.Remaining() / 2) * kMaxRunPerPacket) {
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

int32_t File_ArcIndex::ProbeArchive(const std::string& path) {
  File_Handle h;
  h.OpenRead(path);
  uint8_t magic[4];
  if (!h.IsOpen() || !h.ReadAt(0, magic, 4)) return -1;
  if (magic[0] != 'A' || magic[1] != 'C') return -1;
  // "00" + the two characters, read as a decimal number up to a non-digit.
  int32_t v = 0;
  for (int i = 2; i < 4; ++i) {
    if (magic[i] < '0' || magic[i] > '9') break;
    v = v * 10 + (magic[i] - '0');
  }
  return v;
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
    if (ProbeArchive(p) > 0) paths->push_back(p);
  }
  return true;
}

bool File_ArcIndex::MountDirectory(std::string_view folder, const std::string& base) {
  std::vector<std::string> paths;
  if (!ScanDirectory(folder, &paths, base)) return false;
  // One damaged archive does not hide the ones after it.
  bool all = true;
  for (const std::string& p : paths)
    if (!MountArchive(p)) all = false;
  return all;
}

bool File_ArcIndex::MountArchive(const std::string& path) {
  File_Diag("//-------------------------\n// " + plat::Utf8ToCp932(path) + "\n//-------------------------\n");
  File_Handle h;
  h.OpenRead(path);
  if (!h.IsOpen()) {
    File_Diag("archive refused (cannot be opened): " + path + "\n");
    return false;
  }
  uint64_t fileSize = 0, tableOffset = 0, tableSize = 0;
  uint8_t trailer[8];
  if (!h.GetSize(&fileSize) || fileSize < kMinArchiveSize || !h.ReadAt(fileSize - 8, trailer, 8)) {
    File_Diag("archive refused (too short): " + plat::Utf8ToCp932(path) + "\n");
    return false;
  }
  BoundedReader tr(trailer, 8);
  tr.ReadU64(tableOffset);
  File_Diag("表位置[" + std::to_string(tableOffset) + "]\n");
  if (!File_ArcTableRange(fileSize, tableOffset, &tableSize)) {
    File_Diag("archive refused (table outside the file): " + plat::Utf8ToCp932(path) + "\n");
    return false;
  }
  std::unique_ptr<uint8_t[]> table = File_TryAlloc(static_cast<size_t>(tableSize));
  if (!table || !h.ReadAt(tableOffset, table.get(), static_cast<size_t>(tableSize))) {
    File_Diag("archive refused (table unreadable): " + plat::Utf8ToCp932(path) + "\n");
    return false;
  }
  int32_t count = 0;
  BoundedReader(table.get(), static_cast<size_t>(tableSize)).ReadI32(count);
  if (count < 0) count = 0;
  char line[64];
  std::snprintf(line, sizeof line, "ファイル数[%d]\n", count);
  File_Diag(line);
  std::vector<File_ArcRecord> records;
  if (!File_ParseArcTable(table.get(), static_cast<size_t>(tableSize), fileSize, &records)) {
    File_Diag("archive refused (bad entry table): " + plat::Utf8ToCp932(path) + "\n");
    return false;
  }
  std::lock_guard<std::mutex> lock(mu_);
  for (File_ArcRecord& rec : records) {
    // The first archive mounted with a name wins, and within one archive its
    // first record.
    entries_.try_emplace(std::move(rec.name), File_ArcEntry{path, rec.offset, rec.size, rec.method});
  }
  return true;
}

const File_ArcEntry* File_ArcIndex::Find(std::string_view name) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = entries_.find(name);
  return it == entries_.end() ? nullptr : &it->second;
}

void File_ArcIndex::Clear() {
  std::lock_guard<std::mutex> lock(mu_);
  entries_.clear();
}

size_t File_ArcIndex::Count() {
  std::lock_guard<std::mutex> lock(mu_);
  return entries_.size();
}

File_ArcIndex* GetArcIndex() {
  static File_ArcIndex instance;
  return &instance;
}
