#include "game/save_data.h"

#include <cerrno>
#include <cmath>
#include <cstring>

#include "framework/bounded_reader.h"
#include "framework/error_box.h"
#include "framework/file_manager.h"
#include "platform/files.h"
#include "platform/text.h"

namespace {

// The folder name is UTF-8 on disk, whatever the literals' character set.
constexpr char8_t kSaveFolderName[] = u8"ブラス・レン";

constexpr float kDefaultMasterVolume = 0.92f;
constexpr float kDefaultSeVolume = 1.0f;
constexpr float kDefaultBgmVolume = 1.0f;

void PutI32(std::vector<uint8_t>& out, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(u >> (8 * i)));
}
void PutF32(std::vector<uint8_t>& out, float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  PutI32(out, static_cast<int32_t>(u));
}
void PutList(std::vector<uint8_t>& out, const int32_t* v) {
  PutI32(out, kScoreListSize);
  for (int i = 0; i < kScoreListSize; ++i) PutI32(out, v[i]);
}

bool ReadMagic(BoundedReader& r) {
  // Exactly the 4-byte magic: a changed length byte must not shift the record.
  std::string magic;
  return r.ReadString16(magic) && magic == kSaveMagic;
}

bool ReadI32s(BoundedReader& r, int32_t* v, int n) {
  for (int i = 0; i < n; ++i)
    if (!r.ReadI32(v[i])) return false;
  return true;
}

// A counted list of at most the record's entries; entries past the count
// keep what the record held.
bool ReadCount(BoundedReader& r, uint32_t* count) {
  return r.ReadU32(*count) && *count <= uint32_t(kScoreListSize);
}

bool ReadList(BoundedReader& r, int32_t* v) {
  uint32_t count = 0;
  return ReadCount(r, &count) && ReadI32s(r, v, int(count));
}

// Both files have a largest size; a file much larger is damaged and is not
// read into memory at all.
constexpr size_t kReadMargin = 1024;
constexpr size_t kSettingReadLimit = kSettingFileSize + kReadMargin;
// The magic, 32 names of at most 65535 bytes, four lists of 32 numbers.
constexpr size_t kScoreFileMaxSize = 6 + 4 + kScoreListSize * (2 + 0xFFFF) + 4 * (4 + 4 * kScoreListSize);
constexpr size_t kScoreReadLimit = kScoreFileMaxSize + kReadMargin;

bool ReadFile(bool (*getPath)(std::string*), size_t limit, std::vector<uint8_t>* bytes) {
  std::string path;
  return getPath(&path) && plat::ReadWholeFile(path, *bytes, limit) && !bytes->empty();
}

bool Failed(std::string* why, int error) {
  // A failure that left no errno still gets a cause.
  if (why) *why = std::strerror(error ? error : EIO);
  return false;
}

bool WriteFile(bool (*getPath)(std::string*), const std::vector<uint8_t>& bytes, std::string* why) {
  if (why) why->clear();
  std::string path, folder;
  if (!getPath(&path) || !GetSaveFolderPath(&folder)) return false;
  errno = 0;
  if (!CreateSaveFolder()) {
    // A file where a folder must be: mkdir says only that the name is taken.
    return Failed(why, errno == EEXIST ? ENOTDIR : errno);
  }
  // What a save cut short by a kill left behind.
  plat::RemoveStaleTemporaries(folder);
  errno = 0;
  return plat::AtomicReplace(path, bytes.data(), bytes.size()) || Failed(why, errno);
}

// A documents folder that is not there yet is made at the first save, as a
// desktop would have made it, when it belongs to a real home.
bool MayMakeDocuments(const std::string& docs) { return !plat::FileExists(docs) && !plat::HomeFolder().empty(); }

std::string g_lookupSaid, g_makeSaid;

// Said once when it first goes wrong, not at every lookup; an empty line
// makes the next problem news again.
void ReportOnce(std::string& reported, const std::string& line) {
  if (line == reported) return;
  reported = line;
  if (!line.empty()) DebugPrint("%s", line.c_str());
}

}  // namespace

bool GetMyDocumentsPath(std::string* out) {
  std::string why;
  std::string docs = plat::DocumentsFolder(&why);
  if (docs.empty() || (!plat::IsDirectory(docs) && !MayMakeDocuments(docs))) {
    // A documents folder that is missing only goes unmade for want of a
    // home: then the home is what is wrong.
    std::string what = docs.empty() ? "no documents folder (" + why + ")" : plat::Utf8ToCp932(docs) + ": no such folder";
    if (!docs.empty() && !plat::FileExists(docs)) plat::HomeFolder(&what);
    ReportOnce(g_lookupSaid, what + ": settings and high scores are neither read nor saved");
    return false;
  }
  ReportOnce(g_lookupSaid, {});
  *out = docs;
  return true;
}

bool GetSaveFolderPath(std::string* out) {
  std::string docs;
  if (!GetMyDocumentsPath(&docs)) return false;
  *out = docs + "/" + reinterpret_cast<const char*>(kSaveFolderName);
  return true;
}

bool GetSettingFilePath(std::string* out) {
  std::string folder;
  if (!GetSaveFolderPath(&folder)) return false;
  *out = folder + "/setting.dat";
  return true;
}

bool GetScoreFilePath(std::string* out) {
  std::string folder;
  if (!GetSaveFolderPath(&folder)) return false;
  *out = folder + "/score.dat";
  return true;
}

bool CreateSaveFolder() {
  std::string docs;
  if (!GetMyDocumentsPath(&docs)) return false;
  const bool made = plat::IsDirectory(docs) || plat::CreateDirectories(docs);
  const int cause = errno;
  ReportOnce(g_makeSaid, made ? std::string() : plat::Utf8ToCp932(docs) + ": cannot be made: settings and high scores are not saved");
  if (!made) {
    errno = cause;  // the save names it
    return false;
  }
  std::string folder = docs + "/" + reinterpret_cast<const char*>(kSaveFolderName);
  return plat::IsDirectory(folder) || plat::MakeDirectory(folder);
}

void InitSettingData(SettingData* out) {
  std::memset(out, 0, sizeof *out);
  out->aspectAdjust = 1;
  out->difficulty = 1;
  for (int i = 0; i < 6; ++i) out->padButton[i] = 1 << i;
  out->masterVolume = kDefaultMasterVolume;
  out->seVolume = kDefaultSeVolume;
  out->bgmVolume = kDefaultBgmVolume;
}

void InitScoreData(ScoreData* out) {
  for (int i = 0; i < kScoreListSize; ++i) {
    out->Name[i].clear();
    bool used = i < kScoreRows;
    out->Score[i] = used ? 1000000 - 100000 * i : 0;
    out->Stage[i] = 0;
    out->Extra[i] = used ? 1 : 0;
    out->Spare[i] = 0;
  }
}

std::vector<uint8_t> EncodeSettingFile(const SettingData& d) {
  std::vector<uint8_t> out;
  out.reserve(kSettingFileSize);
  File_AppendString(out, kSaveMagic);
  PutI32(out, d.fullScreen);
  PutI32(out, d.aspectAdjust);
  PutI32(out, d.simpleBackground);
  PutI32(out, d.screenSizeIndex);
  PutI32(out, d.difficulty);
  for (int32_t v : d.reserved0) PutI32(out, v);
  for (int32_t v : d.padButton) PutI32(out, v);
  for (int32_t v : d.reserved1) PutI32(out, v);
  PutF32(out, d.masterVolume);
  PutF32(out, d.seVolume);
  PutF32(out, d.bgmVolume);
  for (int32_t v : d.reserved2) PutI32(out, v);
  return out;
}

bool DecodeSettingFile(const uint8_t* bytes, size_t size, SettingData* out) {
  BoundedReader r(bytes, size);
  SettingData d;
  if (!ReadMagic(r)) return false;
  bool ok = r.ReadI32(d.fullScreen) && r.ReadI32(d.aspectAdjust) && r.ReadI32(d.simpleBackground) &&
            r.ReadI32(d.screenSizeIndex) && r.ReadI32(d.difficulty) && ReadI32s(r, d.reserved0, 5) &&
            ReadI32s(r, d.padButton, 6) && ReadI32s(r, d.reserved1, 48) &&
            r.ReadF32(d.masterVolume) && r.ReadF32(d.seVolume) && r.ReadF32(d.bgmVolume) &&
            ReadI32s(r, d.reserved2, 61);
  if (!ok) return false;
  // The play record indexes tables by difficulty; volumes must compare.
  if (d.difficulty < 0 || d.difficulty > 2) d.difficulty = 1;
  if (std::isnan(d.masterVolume)) d.masterVolume = kDefaultMasterVolume;
  if (std::isnan(d.seVolume)) d.seVolume = kDefaultSeVolume;
  if (std::isnan(d.bgmVolume)) d.bgmVolume = kDefaultBgmVolume;
  *out = d;
  return true;
}

void EncodeScoreName(std::string& name) {
  for (char& c : name) c = static_cast<char>(static_cast<uint8_t>(c) + kScoreNameKey);
}

void DecodeScoreName(std::string& name) {
  for (char& c : name) c = static_cast<char>(static_cast<uint8_t>(c) - kScoreNameKey);
}

bool EncodeScoreFile(const ScoreData& d, std::vector<uint8_t>* bytes) {
  std::vector<uint8_t> out;
  File_AppendString(out, kSaveMagic);
  PutI32(out, kScoreListSize);
  for (const std::string& name : d.Name) {
    std::string s = name;
    EncodeScoreName(s);
    // A name a u16 cannot count is refused, not written with a wrong length.
    if (!File_AppendString(out, s)) return false;
  }
  PutList(out, d.Score);
  PutList(out, d.Stage);
  PutList(out, d.Extra);
  PutList(out, d.Spare);
  *bytes = std::move(out);
  return true;
}

bool DecodeScoreFile(const uint8_t* bytes, size_t size, ScoreData* out) {
  BoundedReader r(bytes, size);
  if (!ReadMagic(r)) return false;
  // A temporary record: a bad file leaves the caller's untouched.
  ScoreData d = *out;
  uint32_t count = 0;
  if (!ReadCount(r, &count)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    // A stored zero ends the name; the bytes after it are passed over.
    if (!File_ReadString(r, &d.Name[i])) return false;
    DecodeScoreName(d.Name[i]);
  }
  if (!ReadList(r, d.Score) || !ReadList(r, d.Stage) || !ReadList(r, d.Extra) ||
      !ReadList(r, d.Spare))
    return false;
  *out = std::move(d);
  return true;
}

bool SaveSettingData(const SettingData& data, std::string* why) {
  return WriteFile(GetSettingFilePath, EncodeSettingFile(data), why);
}

bool LoadSettingData(SettingData* out) {
  std::vector<uint8_t> bytes;
  return ReadFile(GetSettingFilePath, kSettingReadLimit, &bytes) && DecodeSettingFile(bytes.data(), bytes.size(), out);
}

bool SaveScoreData(const ScoreData& data, std::string* why) {
  std::vector<uint8_t> bytes;
  if (!EncodeScoreFile(data, &bytes)) {
    if (why) *why = "a name is too long to store";
    return false;
  }
  return WriteFile(GetScoreFilePath, bytes, why);
}

std::string SaveFailure(bool (*getPath)(std::string*), const std::string& why) {
  std::string path;
  if (why.empty() || !getPath(&path)) return std::string();
  return plat::Utf8ToCp932(path) + ": " + why;
}

bool LoadScoreData(ScoreData* out) {
  std::vector<uint8_t> bytes;
  return ReadFile(GetScoreFilePath, kScoreReadLimit, &bytes) && DecodeScoreFile(bytes.data(), bytes.size(), out);
}
