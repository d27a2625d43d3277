#include "platform/devices/replay_scratch.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/devices/recording_device.h"

namespace orvane {

ReplayScratch::~ReplayScratch() {
  leave();
}

bool ReplayScratch::enter(const std::string& table_name, const std::optional<std::string>& table,
                          std::string& error) {
  table_name_ = table_name;
  std::error_code ec;
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) base = "/tmp";
  std::string pattern = (base / "orvane-replay-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    error = "cannot make a scratch folder in " + base.string() + ": " + std::strerror(errno);
    return false;
  }
  folder_ = pattern;
  home_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  scratch_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  bool ok = home_ >= 0 && scratch_ >= 0;
  if (ok && table) {
    const std::string path = folder_ + "/" + table_name;
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ok = out != nullptr && std::fwrite(table->data(), 1, table->size(), out) == table->size();
    if (out != nullptr) ok = std::fclose(out) == 0 && ok;
  }
  if (ok) ok = ::fchdir(scratch_) == 0;
  if (!ok) {
    error = "cannot prepare the scratch folder " + folder_ + ": " + std::strerror(errno);
    leave();
  }
  return ok;
}

std::optional<std::string> ReplayScratch::table() const {
  if (folder_.empty()) return std::nullopt;
  return file_bytes(folder_ + "/" + table_name_);
}

void ReplayScratch::leave() {
  if (folder_.empty()) return;
  if (home_ >= 0 && ::fchdir(home_) != 0) {
    std::fprintf(stderr, "orvane: cannot go back to the folder the replay started in: %s\n",
                 std::strerror(errno));
  }
  std::error_code ec;
  std::filesystem::remove_all(folder_, ec);
  for (int* fd : {&home_, &scratch_}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
  folder_.clear();
}

ReplayScratch::AtHome::AtHome(const ReplayScratch& scratch) : scratch_(scratch) {
  if (scratch_.home_ >= 0 && ::fchdir(scratch_.home_) != 0) return;
}

ReplayScratch::AtHome::~AtHome() {
  if (scratch_.scratch_ >= 0 && ::fchdir(scratch_.scratch_) != 0) return;
}

}  // namespace orvane
