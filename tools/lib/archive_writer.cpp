/*
 * Lays out an archive in memory: a four-byte magic, the entries' bytes back to back, a count with
 * a record for each entry, and a closing u64 that says where the count begins. PackFolder collects
 * entries from a directory tree through Packer, and WriteArchive turns such a list into bytes,
 * which WriteArchiveFile saves. Entries packed while collecting are marked raw so that they are
 * not packed a second time. Numbers are written low byte first.
 */
#include "tools/lib/archive_writer.h"

#include <cstdlib>

#include "framework/archive.h"
#include "platform/files.h"
#include "platform/text.h"

namespace tools {

namespace {

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void PutU64(std::vector<uint8_t>& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void SetU64(std::vector<uint8_t>& out, size_t at, uint64_t v) {
  for (int i = 0; i < 8; ++i) out[at + i] = uint8_t(v >> (8 * i));
}
void SetU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (8 * i));
}

}  // namespace

// For example AAAAB becomes 05 00 00 00, 84 41, 01 42. Empty input gives the four size bytes
// alone.
std::vector<uint8_t> RlePack(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out;
  PutU32(out, static_cast<uint32_t>(data.size()));
  size_t i = 0;
  std::vector<uint8_t> lit;
  auto flush = [&] {
    if (lit.empty()) return;
    out.push_back(uint8_t(lit.size()));
    out.insert(out.end(), lit.begin(), lit.end());
    lit.clear();
  };
  while (i < data.size()) {
    size_t run = 1;
    while (i + run < data.size() && run < 127 && data[i + run] == data[i]) ++run;
    // A pair costs two bytes either way and as a run would split the literals around it, so runs
    // start at three. The cap of 127 keeps 0x80 + run within a byte: 200 equal bytes become runs
    // of 127 and 73.
    if (run >= 3) {
      flush();
      out.push_back(uint8_t(0x80 + run));
      out.push_back(data[i]);
      i += run;
    } else {
      lit.push_back(data[i++]);
      // A literal count must stay below 0x80, or it would read as a run.
      if (lit.size() == 127) flush();
    }
  }
  flush();
  return out;
}

std::vector<uint8_t> WriteArchive(const std::vector<ArcFile>& files, const ArcOptions& opts) {
  std::vector<uint8_t> out(opts.magic.begin(), opts.magic.end());
  out.resize(4, 0);
  struct Placed {
    uint64_t offset;
    uint32_t size;
  };
  std::vector<Placed> placed;
  for (const ArcFile& f : files) {
    std::vector<uint8_t> stored;
    if (f.raw || f.method != 'R') {
      stored = f.data;
    } else {
      stored = RlePack(f.data);
      // The sum is signed so that a delta of -1 works: 100 bytes then claim to be 99.
      uint32_t unpacked = uint32_t(int64_t(f.data.size()) + f.unpackedDelta);
      SetU32(stored, 0, unpacked);
    }
    // The entry's offset is the size of out before its bytes are appended, so this has to come
    // first.
    placed.push_back({out.size(), uint32_t(stored.size())});
    out.insert(out.end(), stored.begin(), stored.end());
  }
  uint64_t table = out.size();
  int32_t count = int32_t(files.size());
  if (opts.fault == ArcFault::CountPastTable) count += 1;
  if (opts.fault == ArcFault::NegativeCount) count = -1;
  if (opts.fault == ArcFault::HugeCount) count = 0x7FFFFFFF;
  PutU32(out, uint32_t(count));
  size_t lastRecord = 0, recordBefore = 0;
  for (size_t k = 0; k < files.size(); ++k) {
    recordBefore = lastRecord;
    lastRecord = out.size();
    PutU64(out, placed[k].offset);
    PutU32(out, placed[k].size);
    out.push_back(files[k].method);
    PutU32(out, uint32_t(files[k].name.size()));
    out.insert(out.end(), files[k].name.begin(), files[k].name.end());
  }
  if (!files.empty()) {
    switch (opts.fault) {
      case ArcFault::NameLengthPastTable:
        // 13 skips the offset (8), size (4) and method (1) to reach the name length.
        SetU32(out, lastRecord + 13, uint32_t(files.back().name.size() + 1));
        break;
      case ArcFault::RecordPastTable:
        // With a 3-byte last name the last record is 20 bytes, so the name before it is lengthened
        // by 15 and 5 remain.
        if (files.size() >= 2)
          SetU32(out, recordBefore + 13,
                 uint32_t(files[files.size() - 2].name.size() + (out.size() - lastRecord) - 5));
        break;
      case ArcFault::DataPastEnd:
        // The trailer still adds 8 bytes, so the entry ends one byte past the finished file.
        SetU32(out, lastRecord + 8, uint32_t(out.size() + 9 - placed.back().offset));
        break;
      case ArcFault::OffsetOverflow:
        SetU64(out, lastRecord, ~uint64_t(0) - 2);
        break;
      default:
        break;
    }
  }
  uint64_t t = table;
  if (opts.fault == ArcFault::TableOffsetPastEnd) t = out.size() + 100;
  if (opts.fault == ArcFault::TableOverTrailer) t = out.size() - 2;
  PutU64(out, t);
  if (opts.fault == ArcFault::ShortFile) out.resize(out.size() < 11 ? out.size() : 11);
  return out;
}

bool WriteArchiveFile(const std::string& path, const std::vector<ArcFile>& files,
                      const ArcOptions& opts) {
  std::vector<uint8_t> bytes = WriteArchive(files, opts);
  return plat::WriteWholeFile(path, bytes.data(), bytes.size());
}

namespace {

// One Packer serves the whole recursion, so out and tableBytes add up across all the folders.
struct Packer {
  PackMethod method;
  const std::string& skip;
  const PackLimits& limits;
  std::vector<ArcFile>* out;
  uint64_t tableBytes = 0;
  std::string why;

  bool Fail(std::string what) {
    why = std::move(what);
    return false;
  }
  bool Into(const std::string& dir, const std::string& prefix);
};

bool Packer::Into(const std::string& dir, const std::string& prefix) {
  std::vector<plat::DirEntry> list;
  if (!plat::ListDirectory(dir, list)) return Fail(dir + " cannot be listed");
  for (const plat::DirEntry& e : list) {
    std::string path = dir + "/" + e.name;
    std::string name = plat::Utf8ToCp932(e.name);
    if (plat::Cp932ToUtf8(name) != e.name) return Fail(path + " has a name with no CP932 spelling");
    // A folder gets no entry of its own, so an empty one leaves no trace.
    if (e.isDirectory) {
      if (!Into(path, prefix + name + "\\")) return false;
      continue;
    }
    if (!skip.empty()) {
      char* real = realpath(path.c_str(), nullptr);
      // realpath gives null for a path it cannot resolve; such a file is not taken for skip and
      // goes on to be packed.
      bool same = real && skip == real;
      free(real);
      if (same) continue;
    }
    ArcFile f;
    f.name = prefix + name;
    // A table the game would refuse is not written: checked before the file is read.
    const uint64_t record = kArcRecordHead + f.name.size();
    if (out->size() >= limits.entries)
      return Fail("more than " + std::to_string(limits.entries) + " files, as many as an archive may hold (at " +
                  path + ")");
    // tableBytes never passes the limit, so this subtraction cannot wrap.
    if (record > limits.tableBytes - tableBytes)
      return Fail("the names take more than the " + std::to_string(limits.tableBytes) +
                  " bytes an archive's entry table may have (at " + path + ")");
    tableBytes += record;
    // Nor a file the game would refuse to read from an archive.
    if (!plat::ReadWholeFile(path, f.data, size_t(limits.entrySize)))
      return Fail(path + " cannot be read or is larger than " + std::to_string(limits.entrySize) + " bytes");
    f.method = 0;
    if (method != PackMethod::Stored) {
      // A file with few runs grows by a byte in 127 when packed: past the
      // entry size it is stored as it is, which the game reads the same.
      std::vector<uint8_t> packed = RlePack(f.data);
      // Smaller leaves a tie unpacked. An empty file would pack to 4 bytes, so Smaller stores it.
      if (packed.size() <= limits.entrySize &&
          (method == PackMethod::RunLength || packed.size() < f.data.size())) {
        f.data = std::move(packed);
        f.method = 'R';
        f.raw = true;
      }
    }
    out->push_back(std::move(f));
  }
  return true;
}

}  // namespace

bool PackFolder(const std::string& folder, const std::string& prefixCp932, PackMethod method,
                std::vector<ArcFile>* out, const std::string& skip, std::string* why,
                const PackLimits& limits) {
  // Collected apart so that a failure leaves the caller's *out as it was; success replaces what it
  // held.
  std::vector<ArcFile> files;
  Packer p{method, skip, limits, &files, 0, {}};
  if (!p.Into(folder, prefixCp932)) {
    if (why) *why = p.why;
    return false;
  }
  *out = std::move(files);
  return true;
}

}  // namespace tools
