// CompanionDataWatch: what `kestrel run` does when an application's data changes.
//
// On the device the host's timer and the screen waking make the plug-ins decide again
// whether to read, and a companion application's new data (Taskwell's database and its
// write-ahead log) is seen at that decision. The stand-in's screen is always awake, so the
// host watches the Documents folders of the installed applications, and of the user's home,
// with inotify, and when a file there is written, replaced or removed (a burst counts once)
// it posts its timer notification at once instead of leaving the change for the next tick.
// The plug-ins' own decisions still tell whether there is anything new to read; a change
// that needs none costs one decision.
//
// The folders are those that exist when the watch starts. `onChange` runs on the main run
// loop, never after destruction. Construction and destruction on the main thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace kestrel::tool {

class CompanionDataWatch {
 public:
  explicit CompanionDataWatch(std::function<void()> onChange);
  ~CompanionDataWatch();
  CompanionDataWatch(const CompanionDataWatch&) = delete;
  CompanionDataWatch& operator=(const CompanionDataWatch&) = delete;

  // The local paths of the folders watched.
  const std::vector<std::string>& folders() const { return folders_; }
  bool isWatching() const { return thread_.joinable(); }

 private:
  void run();
  // Waits up to `timeoutMs` (-1: for ever); 1 = notices, 0 = timeout, -1 = stop or error.
  int wait(int timeoutMs);
  void drain();

  std::vector<std::string> folders_;
  std::function<void()> onChange_;
  std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
  int inotifyFd_ = -1;
  int stopFd_ = -1;
  std::thread thread_;
};

}  // namespace kestrel::tool
