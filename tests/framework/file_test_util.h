// Helpers of the file tests; the temporary folder is the shared one.
#pragma once
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "support/temp_dir.h"

namespace filetest {

using TempDir = bwtest::TempDir;

// UTF-8 text whatever the execution character set (file names on disk).
inline std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }
inline std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

}  // namespace filetest
