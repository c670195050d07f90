#include "tools/kestrel/CompanionDataWatch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/foundation/Device.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/springboard/ApplicationRegistry.h"

namespace kestrel::tool {
namespace {

constexpr const char* kHomeDocuments = "/var/mobile/Documents";
// Writes that end a change: a file closed after writing, renamed into place or removed.
// A database commit ends with writes to its log that are not closed, so those count too.
constexpr uint32_t kWatchMask = IN_CLOSE_WRITE | IN_MODIFY | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE;
// A burst ends after this much quiet, and is reported after at most kBurstLimit.
constexpr int kQuietMs = 50;
constexpr auto kBurstLimit = std::chrono::milliseconds(1000);

}  // namespace

CompanionDataWatch::CompanionDataWatch(std::function<void()> onChange) : onChange_(std::move(onChange)) {
  std::vector<std::string> devicePaths{kHomeDocuments};
  for (const auto& application : ApplicationRegistry::installedApplications())
    devicePaths.push_back(application->containerPath + "/Documents");
  for (const auto& path : devicePaths) {
    std::string local = Device::path(path);
    if (files::isDirectory(local) && std::find(folders_.begin(), folders_.end(), local) == folders_.end())
      folders_.push_back(local);
  }
  if (folders_.empty()) return;
  inotifyFd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  stopFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (inotifyFd_ < 0 || stopFd_ < 0) {
    KSLog("KS:Kestrel: Cannot watch the applications' data: %s; their changes show at the next timer",
          std::strerror(errno));
    return;
  }
  for (const auto& folder : folders_)
    if (::inotify_add_watch(inotifyFd_, folder.c_str(), kWatchMask | IN_ONLYDIR) < 0)
      KSLog("KS:Kestrel: Cannot watch %@: %s; its changes show at the next timer", folder, std::strerror(errno));
  thread_ = std::thread([this] { run(); });
}

CompanionDataWatch::~CompanionDataWatch() {
  alive_->store(false);
  if (thread_.joinable()) {
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(stopFd_, &one, sizeof one);
    thread_.join();
  }
  if (inotifyFd_ >= 0) ::close(inotifyFd_);
  if (stopFd_ >= 0) ::close(stopFd_);
}

int CompanionDataWatch::wait(int timeoutMs) {
  struct pollfd fds[2] = {{inotifyFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
  for (;;) {
    int n = ::poll(fds, 2, timeoutMs);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || (fds[1].revents & POLLIN)) return -1;
    return n == 0 ? 0 : 1;
  }
}

void CompanionDataWatch::drain() {
  // Which file changed does not matter: the plug-ins look at their files themselves.
  alignas(struct inotify_event) char buffer[8192];
  for (;;) {
    ssize_t n = ::read(inotifyFd_, buffer, sizeof buffer);
    if (n > 0 || (n < 0 && errno == EINTR)) continue;
    return;  // EAGAIN: nothing more for now
  }
}

void CompanionDataWatch::run() {
  for (;;) {
    if (wait(-1) < 0) return;
    drain();
    const auto limit = std::chrono::steady_clock::now() + kBurstLimit;
    for (;;) {
      int got = wait(kQuietMs);
      if (got < 0) return;
      if (got == 0) break;
      drain();
      if (std::chrono::steady_clock::now() >= limit) break;
    }
    RunLoop::main().deferredInvoke([alive = alive_, onChange = onChange_] {
      if (alive->load()) onChange();
    });
  }
}

}  // namespace kestrel::tool
