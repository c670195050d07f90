// Internal to the calendar store: watches the store's folders with inotify.
//
// A background thread watches each root folder, its parent (so a root created later is
// seen) and every collection folder in it. After a burst of changes has been quiet for a
// moment (or a second at most), it calls onChange once, also for roots that are a user's own
// folders (changes by vdirsyncer, khal or todoman), on its own thread; onChange must be quick
// and thread-safe (the store only queues a check on the main run loop).
//
// takeChanges() says what changed since it was last called, so that a store reads again only
// that: it first reads every notice queued so far, and the kernel queues a notice before the
// change's system call returns, so any change another program finished before the call is in
// the answer. Item files (names ending in ".ics", not hidden) are named one by one; anything
// else in a root (a collection added, removed, renamed or made unreadable, its metadata, the
// root itself) names the whole root, and so does a root that is not watched in full (it does
// not exist yet, or a watch could not be added); a lost notice (the queue overflowed) asks for
// everything. A collection gets its watch before its root is named, so a look at the root
// after takeChanges() misses nothing. Thread-safe. Destruction stops and joins the thread.
#pragma once

#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kestrel::internal {

struct FolderChanges {
  bool everything = false;
  std::set<std::string> roots;                               // local root paths to look at in full
  std::set<std::pair<std::string, std::string>> items;       // (collection folder, file name)
  bool empty() const { return !everything && roots.empty() && items.empty(); }
};

class FolderWatcher {
 public:
  FolderWatcher(std::vector<std::string> localRoots, std::function<void()> onChange);
  ~FolderWatcher();
  FolderWatcher(const FolderWatcher&) = delete;
  FolderWatcher& operator=(const FolderWatcher&) = delete;

  // False when inotify could not be set up (the reason was logged).
  bool isWatching() const { return thread_.joinable(); }
  FolderChanges takeChanges();
  // What an overflow of the kernel's queue does (for tests: it cannot be made to happen).
  void loseNotices();

 private:
  void run();
  // (Re)adds the watches of a root, its parent and its collections; notes whether all held.
  void watchRootLocked(const std::string& root);
  int watchLocked(const std::string& path, bool* failed);
  // Reads every pending notice into pending_; answers whether there was any.
  bool drainLocked();
  void noteLocked(int wd, uint32_t mask, const std::string& name);
  // Waits up to `timeoutMs` (-1: for ever); 1 = notices, 0 = timeout, -1 = stop or error.
  int wait(int timeoutMs);

  const std::vector<std::string> roots_;
  const std::function<void()> onChange_;
  int inotifyFd_ = -1;
  int stopFd_ = -1;
  int kickFd_ = -1;  // a caller of takeChanges() read notices: the thread still reports them

  std::mutex mutex_;  // guards everything below
  std::unordered_map<int, std::string> watched_;           // watch descriptor -> folder
  std::unordered_map<std::string, std::string> rootOf_;    // collection folder -> its root
  std::set<std::string> unwatchedRoots_;
  FolderChanges pending_;
  std::set<std::string> touched_;  // roots named by the notices being read
  bool reportedLimit_ = false;
  std::set<std::string> reported_;  // folders whose watch failure was logged

  std::thread thread_;
};

}  // namespace kestrel::internal
