#include "app/saving/RescueMark.h"

#include "platform/FileIo.h"
#include "platform/TemporaryFileName.h"
#include "platform/WriterIdentity.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <filesystem>

namespace tarsel::saving {

std::string RescueMark::PathOf(const std::string& picture) {
  const std::filesystem::path path(picture);
  return (path.parent_path() / kFolder / path.filename()).string();
}

bool RescueMark::Write(const std::string& folder, const std::string& name, off_t size) {
  const std::string marks = folder + "/" + kFolder;
  platform::ReplaceOptions options;
  options.temporaryPath = [&](int attempt) {
    return marks + "/" + platform::temporaryFileName(name, attempt);
  };
  options.attempts = 8;
  options.createMode = 0600;
  options.syncFile = false;
  options.syncFolder = false;
  const std::string text = platform::thisWriter() + "\n" + std::to_string(size) + "\n";
  // Twice: a start that found the marks' folder empty may remove it between
  // its making and the mark.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (::mkdir(marks.c_str(), 0700) != 0 && errno != EEXIST)
      return false;
    const platform::ReplaceResult marked = platform::replaceFile(marks + "/" + name, text, options);
    if (marked.ok())
      return true;
    errno = marked.error;
    if (marked.error != ENOENT)
      return false;
  }
  return false;
}

RescueMark RescueMark::Read(const std::string& mark) {
  platform::ReadOptions options;
  options.maxBytes = 256;
  options.nonBlocking = true;
  const std::string text = platform::readWholeFile(mark, options).bytes;
  RescueMark read;
  const std::size_t end = text.find('\n');
  read.writer = text.substr(0, end);
  if (end == std::string::npos)
    return read;
  const std::string_view rest = std::string_view(text).substr(end + 1);
  off_t size = 0;
  const auto [at, error] = std::from_chars(rest.data(), rest.data() + rest.size(), size);
  if (error == std::errc() && at != rest.data() && size >= 0)
    read.size = size;
  return read;
}

bool RescueMark::OfThisProcess() const {
  return writer == platform::thisWriter();
}

} // namespace tarsel::saving
