// A sysfs tree as the kernel lays it out, for the access rule's tests: device
// folders below devices/, each with its attributes and a subsystem link, and
// the class folders linking to them. Everything is made below the test's own
// root folder.
#pragma once

#include <map>
#include <string>

namespace tarsel::test {

class FakeSysfs {
public:
  explicit FakeSysfs(std::string root);

  // A device at `path` (below devices/, its parents made first) in
  // `subsystem`, with attribute files (text as written, a line end added).
  // Returns `path`.
  std::string device(const std::string& path, const std::string& subsystem,
                     const std::map<std::string, std::string>& attributes = {});
  // The class device `name` of `classDevice` (scsi_generic, block) below the
  // device at `parent`: devices/<parent>/<class>/<name>, linked from
  // class/<class>/<name>, its "device" link pointing at the parent.
  void classDevice(const std::string& parent, const std::string& className, const std::string& name);

  // A SCSI host, target and device `hctl` (its type, and its model padded
  // with blanks to the field's 16 bytes) below `parent`; its path.
  std::string scsiDevice(const std::string& parent, const std::string& hctl, const std::string& type,
                         const std::string& model);
  // A USB mass-storage device: the USB device `port` (vendor and product id)
  // below the first bus, its interface, the SCSI host, target and device
  // `hctl` (model, type), its SCSI generic node `sg` and, when given, its
  // block device.
  void usbDrive(const std::string& port, const std::string& vendor, const std::string& product,
                const std::string& hctl, const std::string& type, const std::string& model,
                const std::string& sg, const std::string& block);

  const std::string& root() const { return m_root; }

private:
  std::string m_root;
};

} // namespace tarsel::test
