// Whole-file I/O, sorted listings, atomic replace, the documents folder and
// the mapping of the system's asset names ("ArcFiles\STGData\x.psd", CP932)
// to real paths. Paths given to these functions are UTF-8 unless named cp932.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

struct DirEntry {
  std::string name;  // UTF-8, without the folder
  bool isDirectory = false;
};

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out);
bool WriteWholeFile(const std::string& path, const void* data, size_t size);
// Writes a temporary file beside path and renames it over path; on failure
// the old file is untouched and the temporary removed.
bool AtomicReplace(const std::string& path, const void* data, size_t size);
bool FileExists(const std::string& path);
bool IsDirectory(const std::string& path);
bool CreateDirectories(const std::string& path);
bool RemoveFile(const std::string& path);
// Entries sorted by name (byte order), without "." and ".."; false when the
// folder cannot be listed.
bool ListDirectory(const std::string& path, std::vector<DirEntry>& out);
std::string CurrentDirectory();

// XDG_DOCUMENTS_DIR from $XDG_CONFIG_HOME/user-dirs.dirs (or ~/.config), else
// $HOME/Documents. No trailing slash.
std::string DocumentsFolder();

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
