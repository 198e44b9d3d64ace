// Whole-file I/O, sorted listings, atomic replace, the documents folder and
// the mapping of the system's asset names ("ArcFiles\STGData\x.psd", CP932)
// to real paths. Paths given to these functions are UTF-8 unless named cp932.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

struct DirEntry {
  std::string name;  // UTF-8, without the folder
  bool isDirectory = false;
};

// Opens a regular file for reading. A FIFO, a device or a folder in its
// place is refused without being waited on. -1 on failure, with *why (when
// given) saying what was wrong: "not found", "not a regular file", or the
// system's error text.
int OpenFileForRead(const std::string& path, std::string* why = nullptr);
// The whole file, when it is a regular file of at most maxSize bytes. A
// refusal other than a missing file writes one diagnostic line.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out, size_t maxSize = SIZE_MAX);
bool WriteWholeFile(const std::string& path, const void* data, size_t size);
// Writes a temporary file beside path and renames it over path; on failure
// the old file is untouched and the temporary removed.
bool AtomicReplace(const std::string& path, const void* data, size_t size);
bool FileExists(const std::string& path);
bool IsDirectory(const std::string& path);
bool CreateDirectories(const std::string& path);
// One folder inside an existing one; true when it exists afterwards.
bool MakeDirectory(const std::string& path);
// Removes the temporaries AtomicReplace leaves behind when its process is
// killed while it writes ("<name>.tmp<pid>_<n>" in folder) of processes
// that no longer run. Returns how many were removed.
int RemoveStaleTemporaries(const std::string& folder);
bool RemoveFile(const std::string& path);
// Entries sorted by name (byte order), without "." and ".."; false when the
// folder cannot be listed.
bool ListDirectory(const std::string& path, std::vector<DirEntry>& out);
std::string CurrentDirectory();

// XDG_DOCUMENTS_DIR from $XDG_CONFIG_HOME/user-dirs.dirs (or ~/.config), else
// $HOME/Documents. No trailing slash. Empty when neither names an absolute
// folder, *whyNone (when given) then saying what is wrong with HOME (not
// set, empty, or not an absolute path). Whether it exists is not checked. A
// user-dirs file that cannot be read is said once, not at every lookup.
// Texts are CP932.
std::string DocumentsFolder(std::string* whyNone = nullptr);
// $HOME without trailing slashes when it is an absolute path naming an
// existing folder, else empty, *whyNone (when given) then saying what is
// wrong with HOME (CP932).
std::string HomeFolder(std::string* whyNone = nullptr);

// The real path of rel below base: each component in its exact spelling,
// else the first case-insensitive match in the sorted listing. The last
// component must be a folder when lastIsFolder, else a file; empty and "."
// components are skipped. Empty when nothing matches.
std::string MatchPathNoCase(const std::string& base, std::string_view rel, bool lastIsFolder);

// A name from data: CP932 -> UTF-8, '\' -> '/'. Empty when the name is
// absolute or climbs out with "..".
std::string AssetNameToRelative(std::string_view cp932Name);
// The real path of an existing loose file for a name from data, relative to
// base (default: the current folder); exact spelling first, then a
// case-insensitive match per component. Empty when refused or not found.
std::string ResolveAssetPath(std::string_view cp932Name, const std::string& base = ".");
// The same for a folder named by data.
std::string ResolveAssetFolder(std::string_view cp932Name, const std::string& base = ".");

}  // namespace plat
