// Writer of "ACnn" archives: stored and run-length entries, with switches
// that produce each kind of malformed file a reader must refuse.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "framework/archive.h"

namespace tools {

struct ArcFile {
  std::string name;           // the entry name as the game requests it (CP932, '\')
  std::vector<uint8_t> data;  // the file's bytes (or, with raw, the stored bytes)
  uint8_t method = 0;         // 0 stored, 'R' run-length, anything else as given
  bool raw = false;           // data are written as the stored bytes unchanged
  // For 'R' entries: added to the unpacked size in the header (+1: the
  // packets come one byte short of it; -1: they write one byte too many).
  int64_t unpackedDelta = 0;
};

enum class ArcFault {
  None,
  ShortFile,            // fewer than 12 bytes
  TableOffsetPastEnd,   // T beyond the file
  TableOverTrailer,     // T so close to the end that the count overlaps the trailer
  CountPastTable,       // one more record than the table holds
  NegativeCount,
  HugeCount,            // 0x7FFFFFFF records
  NameLengthPastTable,  // the last name's length runs past the table
  RecordPastTable,      // the name before the last takes all but 5 bytes of the last record
  DataPastEnd,          // the last entry's offset + size passes the end of the file
  OffsetOverflow,       // the last entry's offset + size wraps a u64
};

struct ArcOptions {
  std::string magic = "AC02";
  ArcFault fault = ArcFault::None;
};

// Packs bytes with the run-length method: the u32 unpacked size, then runs
// (0x80 + n, byte) for repeats and literals (n, bytes) otherwise.
std::vector<uint8_t> RlePack(const std::vector<uint8_t>& data);
std::vector<uint8_t> WriteArchive(const std::vector<ArcFile>& files, const ArcOptions& opts = {});
bool WriteArchiveFile(const std::string& path, const std::vector<ArcFile>& files,
                      const ArcOptions& opts = {});

enum class PackMethod { Stored, RunLength, Smaller };
// What a packed archive keeps to: the game's limits (tests give less).
struct PackLimits {
  uint64_t entrySize = kArcMaxEntrySize;  // stored or unpacked
  uint64_t entries = uint64_t(kArcMaxEntries);
  uint64_t tableBytes = kArcMaxTableBytes;  // the records after the count
};
// Every file below folder (UTF-8 path), in sorted order, as an entry named
// prefix + its relative path in CP932 with backslash separators. The file
// whose canonical path is skip (the archive being written) is left out.
// Run-length entries come out packed (raw). A file that packed would pass
// the entry size is stored as it is, whatever the method. false (why says
// which file and what) when a file cannot be read or is larger than an
// entry may be, a name has no CP932 spelling, or the files or their names
// pass what the table may hold; the files are read one by one, and the
// table's limits are checked before each one is.
bool PackFolder(const std::string& folder, const std::string& prefixCp932, PackMethod method,
                std::vector<ArcFile>* out, const std::string& skip = {}, std::string* why = nullptr,
                const PackLimits& limits = {});

}  // namespace tools
