// Archive index: the entry tables of every "ACnn" archive mounted at start-up,
// mapping each entry name (the same relative path the game requests, CP932
// bytes with '\') to the archive and the position of its bytes.
//
// Archive layout (little-endian, offsets from the file start):
//   "AC" + two digits | entry data ... | table at T: i32 count, count records |
//   u64 T in the last 8 bytes.
//   record: u64 offset, u32 stored size, u8 method (0 stored, 'R' run-length),
//           u32 name length, name bytes.
//   'R' data: u32 unpacked size, then packets: c >= 0x80 repeats the next byte
//   c - 0x80 times; c < 0x80 copies the next c bytes.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

inline constexpr uint8_t kArcMethodStored = 0;
inline constexpr uint8_t kArcMethodRle = 0x52;

// The table is read from the file this many bytes at a time.
inline constexpr size_t kArcTableChunk = 64 * 1024;
// What one archive may cost, far above any real game's (the demo's table is
// 10 KB for 183 entries): a table of more entries, or whose records take
// more bytes, is refused before it is kept.
inline constexpr int32_t kArcMaxEntries = 1000000;
inline constexpr uint64_t kArcMaxTableBytes = uint64_t(64) << 20;  // the records after the count
// The largest game file an entry may hold, stored or unpacked.
inline constexpr uint32_t kArcMaxEntrySize = uint32_t(256) << 20;
// A record's bytes before its name: offset, size, method, name length.
inline constexpr uint64_t kArcRecordHead = 17;
// What all mounted archives together may cost, the records of their tables
// counted as for one: an archive that would take them past it is left out.
inline constexpr uint64_t kArcMaxAllEntries = 4000000;
inline constexpr uint64_t kArcMaxAllTableBytes = uint64_t(256) << 20;

// A mount's stop test: true once the mount has to stop (the game is ending).
using File_StopTest = std::function<bool()>;

struct File_ArcEntry {
  // The index's one copy of the archive's file-system path, as the mount
  // found it; valid as long as the entry.
  const std::string* archivePath = nullptr;
  uint64_t offset = 0;
  uint32_t size = 0;  // stored size
  uint8_t method = 0;
};

// One record of an archive's table, as read.
struct File_ArcRecord {
  std::string name;
  uint64_t offset = 0;
  uint32_t size = 0;
  uint8_t method = 0;
};

// Reads the table of a whole archive in memory, as a mount reads it from the
// file: trailer, count, records. A negative count is no entries. Refuses
// (false, out untouched) a table outside the file, a count past
// kArcMaxEntries or whose records cannot fit before the trailer, records
// that pass it or kArcMaxTableBytes, an entry whose bytes pass the end of
// the file, or a table there is no memory for.
bool File_ParseArchiveBytes(const uint8_t* data, size_t size, std::vector<File_ArcRecord>* out);

// Unpacks a run-length entry. false (outputs untouched, a diagnostic) when
// the stored bytes are fewer than 4, promise more than kArcMaxEntrySize or
// than their packets can expand to, run out mid-packet, or do not come to
// exactly the unpacked size.
bool File_DecodeRle(const uint8_t* stored, uint32_t storedSize, std::unique_ptr<uint8_t[]>* data,
                    uint32_t* size);

class File_ArcIndex {
 public:
  File_ArcIndex() = default;
  File_ArcIndex(const File_ArcIndex&) = delete;
  File_ArcIndex& operator=(const File_ArcIndex&) = delete;

  // The format version of a file-system path: "AC02" gives 2, "ACxy" with no
  // leading digit 0; -1 when it cannot be read, its size is less than the
  // magic's 4 bytes, or it does not begin with "AC".
  static int32_t ProbeArchive(const std::string& path);
  // Archives (probe > 0) in a folder named as the system names it
  // ("ArcFiles\"), below base, in sorted name order. Paths out are
  // file-system paths. A file too short to hold the magic is refused with a
  // line as it is passed over. false when the folder cannot be listed.
  static bool ScanDirectory(std::string_view folder, std::vector<std::string>* paths,
                            const std::string& base = ".");
  // Mounts every archive of the folder in order; false when one of them
  // could not be mounted (the others are mounted all the same). stop, when
  // given, is looked at before the folder is listed, before each archive and
  // every 4096 records of a table, as the table is read and again as its
  // records are put in order for the index; once it is true (it stays so)
  // the mount ends there (false): the archive whose table it was at adds
  // nothing, and none after it is opened.
  bool MountDirectory(std::string_view folder, const std::string& base = ".",
                      const File_StopTest& stop = {});
  // Adds the archive's entries; names already in the index keep their first
  // archive. A negative count adds none, with a line, and is no failure.
  // false, and nothing added, when the archive cannot be read, its
  // table is malformed or past the limits above (its own, or those of all
  // archives with the ones mounted before), or there is no memory for it.
  // The count is checked against the limits and the space before the
  // trailer before any record is read, and the records are read as they are
  // parsed.
  bool MountArchive(const std::string& path) { return Mount(path, nullptr); }
  // Exact, case-sensitive lookup; the entry stays valid until Clear.
  const File_ArcEntry* Find(std::string_view name);
  void Clear();
  size_t Count();

 private:
  // MountArchive, with the stop test of MountDirectory (null: none).
  bool Mount(const std::string& path, const File_StopTest* stop);

  std::mutex mountMu_;  // one mount at a time: the room it starts with is there at its end
  std::mutex mu_;       // guards what follows
  std::map<std::string, File_ArcEntry, std::less<>> entries_;
  std::vector<std::unique_ptr<const std::string>> paths_;  // of the archives mounted
  uint64_t tableEntries_ = 0, tableBytes_ = 0;              // their tables' records, in all
};

// The process-wide index, made on first use.
File_ArcIndex* GetArcIndex();
