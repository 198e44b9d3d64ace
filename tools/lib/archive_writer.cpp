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
    if (run >= 3) {
      flush();
      out.push_back(uint8_t(0x80 + run));
      out.push_back(data[i]);
      i += run;
    } else {
      lit.push_back(data[i++]);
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
      uint32_t unpacked = uint32_t(int64_t(f.data.size()) + f.unpackedDelta);
      SetU32(stored, 0, unpacked);
    }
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
        SetU32(out, lastRecord + 13, uint32_t(files.back().name.size() + 1));
        break;
      case ArcFault::RecordPastTable:
        if (files.size() >= 2)
          SetU32(out, recordBefore + 13,
                 uint32_t(files[files.size() - 2].name.size() + (out.size() - lastRecord) - 5));
        break;
      case ArcFault::DataPastEnd:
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

bool PackInto(const std::string& dir, const std::string& prefix, PackMethod method,
              const std::string& skip, std::vector<ArcFile>* out) {
  std::vector<plat::DirEntry> list;
  if (!plat::ListDirectory(dir, list)) return false;
  for (const plat::DirEntry& e : list) {
    std::string path = dir + "/" + e.name;
    std::string name = plat::Utf8ToCp932(e.name);
    if (plat::Cp932ToUtf8(name) != e.name) return false;  // no CP932 spelling
    if (e.isDirectory) {
      if (!PackInto(path, prefix + name + "\\", method, skip, out)) return false;
      continue;
    }
    if (!skip.empty()) {
      char* real = realpath(path.c_str(), nullptr);
      bool same = real && skip == real;
      free(real);
      if (same) continue;
    }
    ArcFile f;
    f.name = prefix + name;
    // A file the game would refuse to read from an archive is not packed.
    if (!plat::ReadWholeFile(path, f.data, kArcMaxEntrySize)) return false;
    f.method = 0;
    if (method == PackMethod::RunLength ||
        (method == PackMethod::Smaller && RlePack(f.data).size() < f.data.size()))
      f.method = 'R';
    out->push_back(std::move(f));
  }
  return true;
}

}  // namespace

bool PackFolder(const std::string& folder, const std::string& prefixCp932, PackMethod method,
                std::vector<ArcFile>* out, const std::string& skip) {
  std::vector<ArcFile> files;
  if (!PackInto(folder, prefixCp932, method, skip, &files)) return false;
  *out = std::move(files);
  return true;
}

}  // namespace tools
