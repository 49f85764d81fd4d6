// The main of a fuzz target outside fuzzing builds: feeds every file of the
// folders (or files) named on the command line to LLVMFuzzerTestOneInput once,
// so a target's seed corpus runs as an ordinary test under any compiler and
// sanitizer. Fails when it found no input at all, or when a named folder or
// file is missing or cannot be read, so an emptied or moved corpus does not
// pass unnoticed; a finding shows as a crash or a sanitizer report.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

bool runOne(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!in.is_open() || in.bad()) {
    std::fprintf(stderr, "%s: cannot be read\n", file.c_str());
    return false;
  }
  std::printf("%s (%zu bytes)\n", file.c_str(), bytes.size());
  std::fflush(stdout);
  // A copy of exactly the input's size, so reading past its end is caught;
  // an empty input still comes with a valid pointer, as under libFuzzer.
  std::vector<std::uint8_t> exact(bytes.begin(), bytes.end());
  static std::uint8_t none = 0;
  LLVMFuzzerTestOneInput(exact.empty() ? &none : exact.data(), exact.size());
  return true;
}

} // namespace

int main(int argc, char** argv) {
  std::vector<std::filesystem::path> files;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path path(argv[i]);
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (std::filesystem::is_regular_file(status)) {
      files.push_back(path);
      continue;
    }
    if (!std::filesystem::is_directory(status)) {
      std::fprintf(stderr, "%s: no such corpus folder or file\n", path.c_str());
      return 1;
    }
    for (const auto& entry : std::filesystem::directory_iterator(path))
      if (entry.is_regular_file())
        files.push_back(entry.path());
  }
  if (files.empty()) {
    std::fprintf(stderr, "no corpus input found\n");
    return 1;
  }
  std::sort(files.begin(), files.end());
  for (const auto& file : files)
    if (!runOne(file))
      return 1;
  std::printf("%zu inputs\n", files.size());
  return 0;
}
