// The user hive for the quiet refresh. Run as root through pkexec, the
// program must not open the invoking user's registry file with root's rights
// (a link there would make root open whatever it names, a FIFO would hold it
// for ever): the file is read with the user's rights (UserFileReader.h), must
// parse whole, and is copied into a folder of the program's own (0700 in the
// temporary folder), at which the user hive is then pointed; the installation
// library, which reads "Type_S" itself, reads that copy. Without an invoking
// user the program's own user hive is read in the same way. A missing file
// is an empty hive.
//
// Make it once at start, before anything reads the registry; the copy is
// removed with the object. One thread.
#pragma once

#include <chrono>
#include <string>

namespace tarsel::drvconfig {

class CUserRegistryCopy {
public:
  explicit CUserRegistryCopy(std::chrono::milliseconds readLimit = std::chrono::seconds(10));
  ~CUserRegistryCopy();
  CUserRegistryCopy(const CUserRegistryCopy&) = delete;
  CUserRegistryCopy& operator=(const CUserRegistryCopy&) = delete;

  // 0 when the user hive now names the copy; else the exit code
  // (ConfigExitCodes.h) with its report.
  int Make(std::string& report);

private:
  std::chrono::milliseconds m_readLimit;
  std::string m_folder;
};

} // namespace tarsel::drvconfig
