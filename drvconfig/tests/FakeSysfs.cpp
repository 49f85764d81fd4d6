/*
 * Builds a sysfs-like tree on disk below the given root. Devices are folders below devices/, each
 * holding attribute files and a subsystem link into bus/<subsystem>. Class devices add
 * class/<class>/<name> links back to their folders. device returns its path relative to devices/,
 * so scsiDevice and usbDrive feed each result in as the next call's parent. That is how usbDrive
 * stacks a USB device, its interface, a SCSI host, target and device, and the sg and block nodes.
 */
#include "FakeSysfs.h"

#include "platform/testsupport/TestSupport.h"

#include <algorithm>
#include <filesystem>

namespace tarsel::test {

FakeSysfs::FakeSysfs(std::string root) : m_root(std::move(root)) {
  // Made up front because classDevice links into class/scsi_generic and class/block, and creating
  // a symlink needs its parent folder to exist already.
  std::filesystem::create_directories(m_root + "/class/scsi_generic");
  std::filesystem::create_directories(m_root + "/class/block");
}

std::string FakeSysfs::device(const std::string& path, const std::string& subsystem,
                              const std::map<std::string, std::string>& attributes) {
  const std::string folder = m_root + "/devices/" + path;
  std::filesystem::create_directories(folder);
  const std::string bus = m_root + "/bus/" + subsystem;
  std::filesystem::create_directories(bus);
  // Only the first call for a path makes the link, so calling device again on that path does not
  // throw over the existing link.
  if (!std::filesystem::is_symlink(folder + "/subsystem"))
    std::filesystem::create_directory_symlink(bus, folder + "/subsystem");
  for (const auto& [name, text] : attributes)
    writeFile(folder + "/" + name, text + "\n");
  return path;
}

void FakeSysfs::classDevice(const std::string& parent, const std::string& className,
                            const std::string& name) {
  const std::string path = parent + "/" + className + "/" + name;
  device(path, className);
  const std::string folder = m_root + "/devices/" + path;
  std::filesystem::create_directory_symlink(m_root + "/devices/" + parent, folder + "/device");
  std::filesystem::create_directory_symlink(folder, m_root + "/class/" + className + "/" + name);
}

std::string FakeSysfs::scsiDevice(const std::string& parent, const std::string& hctl, const std::string& type,
                                  const std::string& model) {
  // For hctl "2:0:0:0" this yields host2, then target2:0:0, then the device 2:0:0:0 below it.
  const std::string host = device(parent + "/host" + hctl.substr(0, hctl.find(':')), "scsi");
  const std::string target = device(host + "/target" + hctl.substr(0, hctl.rfind(':')), "scsi");
  std::string field = model;
  // Pads short models only: "DVD" gains 13 blanks, while a model of 16 bytes or more stays as it
  // is.
  field.resize(std::max<std::size_t>(field.size(), 16), ' ');
  return device(target + "/" + hctl, "scsi", {{"type", type}, {"model", field}});
}

void FakeSysfs::usbDrive(const std::string& port, const std::string& vendor, const std::string& product,
                         const std::string& hctl, const std::string& type, const std::string& model,
                         const std::string& sg, const std::string& block) {
  const std::string usb =
      device("pci0000:00/0000:00:14.0/usb1/" + port, "usb", {{"idVendor", vendor}, {"idProduct", product}});
  // The interface is named "<port>:1.0" and carries class 08, the USB mass-storage class.
  const std::string interface = device(usb + "/" + port + ":1.0", "usb", {{"bInterfaceClass", "08"}});
  const std::string scsi = scsiDevice(interface, hctl, type, model);
  classDevice(scsi, "scsi_generic", sg);
  if (!block.empty())
    classDevice(scsi, "block", block);
}

} // namespace tarsel::test
