// Seeds for a libFuzzer target: call from LLVMFuzzerInitialize. When the
// corpus folder given on the command line exists and is empty, the writers'
// files are put there, so every run starts from well-formed inputs.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

namespace tools {

using SeedList = std::vector<std::vector<uint8_t>>;
void WriteSeedsIfEmpty(int* argc, char*** argv, const std::function<SeedList()>& make);

}  // namespace tools
