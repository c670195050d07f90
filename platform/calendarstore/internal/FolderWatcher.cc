#include "platform/calendarstore/internal/FolderWatcher.h"

#include <dirent.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/calendarstore/internal/StoreFolders.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"

namespace kestrel::internal {
namespace {

constexpr uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO |
                                IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
// A burst ends after this much quiet, and is reported after at most kBurstLimit.
constexpr int kQuietMs = 50;
constexpr auto kBurstLimit = std::chrono::milliseconds(1000);

std::vector<std::string> withoutRepeats(std::vector<std::string> roots) {
  std::vector<std::string> out;
  for (auto& root : roots)
    if (std::find(out.begin(), out.end(), root) == out.end()) out.push_back(std::move(root));
  return out;
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat x, y;
  return ::stat(a.c_str(), &x) == 0 && ::stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

}  // namespace

FolderWatcher::FolderWatcher(std::vector<std::string> localRoots, std::function<void()> onChange)
    : roots_(withoutRepeats(std::move(localRoots))), onChange_(std::move(onChange)) {
  inotifyFd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  stopFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  kickFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (inotifyFd_ < 0 || stopFd_ < 0 || kickFd_ < 0) {
    KSLog("KS:CalendarStore: Cannot watch for changes: %s", std::strerror(errno));
    return;
  }
  {
    std::lock_guard lock(mutex_);
    for (const auto& root : roots_) watchRootLocked(root);
  }
  thread_ = std::thread([this] { run(); });
}

FolderWatcher::~FolderWatcher() {
  if (thread_.joinable()) {
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(stopFd_, &one, sizeof one);
    thread_.join();
  }
  for (int fd : {inotifyFd_, stopFd_, kickFd_})
    if (fd >= 0) ::close(fd);
}

int FolderWatcher::watchLocked(const std::string& path, bool* failed) {
  int wd = ::inotify_add_watch(inotifyFd_, path.c_str(), kWatchMask | IN_ONLYDIR);
  if (wd >= 0) {
    // The same folder under two names (a link to another collection) answers one watch,
    // whose notices name only one of them: such a root is looked at in full instead.
    auto [at, inserted] = watched_.try_emplace(wd, path);
    if (!inserted && at->second != path) {
      if (sameFile(at->second, path)) *failed = true;
      at->second = path;
    }
    return wd;
  }
  // A folder that is not there is no failure: its parent's notice tells when it comes.
  if (errno == ENOENT || errno == ENOTDIR) return -1;
  *failed = true;
  if (errno == ENOSPC) {
    if (!reportedLimit_)
      KSLog("KS:CalendarStore: Cannot watch %@ and further folders: the system's limit of inotify watches is "
            "reached (fs.inotify.max_user_watches); their changes show at the next query",
            path);
    reportedLimit_ = true;
  } else if (errno != EACCES && reported_.insert(path).second) {
    // Folders that cannot be read at all are the store's to report.
    KSLog("KS:CalendarStore: Cannot watch %@: %s", path, std::strerror(errno));
  }
  return -1;
}

void FolderWatcher::watchRootLocked(const std::string& root) {
  bool failed = false;
  watchLocked(files::deletingLastPathComponent(root), &failed);
  bool rootWatched = watchLocked(root, &failed) >= 0;
  std::erase_if(rootOf_, [&](const auto& kv) { return kv.second == root; });
  if (rootWatched) {
    if (DIR* dir = ::opendir(root.c_str())) {
      while (struct dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        std::string path = root + "/" + e->d_name;
        if (!files::isDirectory(path)) continue;
        if (watchLocked(path, &failed) >= 0) rootOf_[path] = root;
      }
      ::closedir(dir);
    } else {
      failed = true;
    }
  }
  if (failed || !rootWatched)
    unwatchedRoots_.insert(root);
  else
    unwatchedRoots_.erase(root);
}

void FolderWatcher::noteLocked(int wd, uint32_t mask, const std::string& name) {
  if (mask & IN_Q_OVERFLOW) {
    if (!pending_.everything)
      KSLog("KS:CalendarStore: Change notices were lost (the queue overflowed); checking every calendar");
    pending_.everything = true;
    touched_.insert(roots_.begin(), roots_.end());
    return;
  }
  auto it = watched_.find(wd);
  if (it == watched_.end()) return;
  const std::string path = it->second;
  if (mask & IN_IGNORED) watched_.erase(it);
  const bool hidden = !name.empty() && name[0] == '.';
  for (const auto& root : roots_) {
    if (path == root && !hidden) touched_.insert(root);
    if (path == files::deletingLastPathComponent(root) && (name.empty() || name == files::lastPathComponent(root)))
      touched_.insert(root);
  }
  auto collection = rootOf_.find(path);
  if (collection == rootOf_.end() || hidden) return;
  if (name.empty() || isMetadataFileName(name))
    touched_.insert(collection->second);
  else if (isItemFileName(name))
    pending_.items.emplace(path, name);
}

bool FolderWatcher::drainLocked() {
  bool any = false;
  alignas(struct inotify_event) char buffer[16384];
  for (;;) {
    ssize_t n = ::read(inotifyFd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // EAGAIN: nothing more for now
    any = true;
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(struct inotify_event)) <= n;) {
      const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
      noteLocked(event->wd, event->mask, event->len ? std::string(event->name) : std::string());
      at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
    }
  }
  // A root's new collections get their watches before anyone looks at the root.
  for (const auto& root : touched_) {
    watchRootLocked(root);
    pending_.roots.insert(root);
  }
  touched_.clear();
  return any;
}

FolderChanges FolderWatcher::takeChanges() {
  std::lock_guard lock(mutex_);
  if (drainLocked()) {
    // The thread may never see these notices now; it still owes onChange for them.
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(kickFd_, &one, sizeof one);
  }
  FolderChanges out = std::move(pending_);
  pending_ = FolderChanges{};
  out.roots.insert(unwatchedRoots_.begin(), unwatchedRoots_.end());
  return out;
}

void FolderWatcher::loseNotices() {
  std::lock_guard lock(mutex_);
  noteLocked(-1, IN_Q_OVERFLOW, "");
  drainLocked();
}

int FolderWatcher::wait(int timeoutMs) {
  struct pollfd fds[3] = {{inotifyFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}, {kickFd_, POLLIN, 0}};
  for (;;) {
    int n = ::poll(fds, 3, timeoutMs);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || (fds[1].revents & POLLIN)) return -1;
    if (fds[2].revents & POLLIN) {
      uint64_t count;
      [[maybe_unused]] ssize_t got = ::read(kickFd_, &count, sizeof count);
    }
    return n == 0 ? 0 : 1;
  }
}

void FolderWatcher::run() {
  auto drain = [this] {
    std::lock_guard lock(mutex_);
    drainLocked();
  };
  for (;;) {
    if (wait(-1) < 0) return;
    drain();
    auto limit = std::chrono::steady_clock::now() + kBurstLimit;
    for (;;) {
      int got = wait(kQuietMs);
      if (got < 0) return;
      if (got == 0) break;
      drain();
      if (std::chrono::steady_clock::now() >= limit) break;
    }
    onChange_();
  }
}

}  // namespace kestrel::internal
