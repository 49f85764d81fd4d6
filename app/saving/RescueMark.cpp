#include "app/saving/RescueMark.h"

#include "platform/FileIo.h"
#include "platform/TemporaryFileName.h"
#include "platform/WriterIdentity.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <string>
#include <string_view>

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
  const platform::FileContents contents = platform::readWholeFile(mark, options);
  RescueMark read;
  // A file longer than any mark, or one that could not be read whole, names nobody.
  if (!contents.ok())
    return read;
  const std::string& text = contents.bytes;
  const std::size_t end = text.find('\n');
  read.writer = text.substr(0, end);
  if (end == std::string::npos || read.writer.empty())
    return read;
  // The size only as Write leaves it, the file's last line: a mark cut inside
  // its number would tell a size that was never written.
  const std::string_view rest = std::string_view(text).substr(end + 1);
  off_t size = 0;
  const std::from_chars_result parsed = std::from_chars(rest.data(), rest.data() + rest.size(), size);
  if (parsed.ec == std::errc() && size >= 0 && rest == std::to_string(size) + "\n")
    read.size = size;
  return read;
}

bool RescueMark::OfThisProcess() const {
  return writer == platform::thisWriter();
}

} // namespace tarsel::saving
