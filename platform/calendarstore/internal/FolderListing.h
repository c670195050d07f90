// Internal to the calendar store: what it last saw of the folders of one kind (reminder
// lists or event calendars): each root's collection folders, the stamps of their metadata
// files and of their item files. Kept current either by looking at a whole root again
// (refreshRoot: every file's stamp, what a store without a watcher does for each call) or by
// looking again at only the item files a watcher named (refreshItem: one stat each).
// version() moves whenever what is seen differs from what was seen before, so the store
// announces a change only when there is one. Guarded by the store's lock.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/calendarstore/internal/StoreFolders.h"

namespace kestrel::internal {

struct CollectionListing {
  CollectionFolder folder;
  FileStamp identity;  // device and inode only: a folder's times change with every temporary file
  std::vector<std::pair<std::string, FileStamp>> metadata;  // by file name
  bool readable = true;
  int error = 0;                     // errno when the folder could not be read
  std::vector<ItemFileEntry> items;  // by name
  size_t linkedItems = 0;            // items that are symbolic links
  friend bool operator==(const CollectionListing&, const CollectionListing&);
};

class FolderListing {
 public:
  explicit FolderListing(EntityType type) : type_(type) {}

  // Looks at every collection and file of the root again.
  void refreshRoot(const CalendarRoot& root);
  // Looks again at one item file of a known collection (written, added, renamed or removed);
  // false when no known collection has that folder.
  bool refreshItem(const std::string& collectionPath, const std::string& name);
  // Looks again at the item files that are symbolic links (their targets send no notice here).
  void refreshLinkedItems();

  // The collections of a root in folder-name order; problems as listCollections reports them.
  const std::vector<const CollectionListing*>& collections(const std::string& rootPath) const;
  const std::vector<FolderProblem>& problems(const std::string& rootPath) const;
  const CollectionListing* collection(const std::string& localPath) const;
  bool knowsRoot(const std::string& rootPath) const { return roots_.count(rootPath) != 0; }

  uint64_t version() const { return version_; }
  // Item files whose stamp was taken, over the listing's life (for tests and benchmarks).
  uint64_t itemsExamined() const { return itemsExamined_; }

 private:
  struct RootEntry {
    std::vector<FolderProblem> problems;
    std::vector<std::string> collectionPaths;  // in folder-name order
    std::vector<const CollectionListing*> ordered;
  };
  void reorder(RootEntry& root);

  const EntityType type_;
  std::map<std::string, RootEntry> roots_;                // by local root path
  std::map<std::string, CollectionListing> collections_;  // by local folder path
  uint64_t version_ = 0;
  uint64_t itemsExamined_ = 0;
};

}  // namespace kestrel::internal
