#include "platform/calendarstore/internal/FolderListing.h"

#include <algorithm>
#include <cerrno>

namespace kestrel::internal {
namespace {

bool sameItems(const std::vector<ItemFileEntry>& a, const std::vector<ItemFileEntry>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const ItemFileEntry& x, const ItemFileEntry& y) {
    return x.name == y.name && x.stamp == y.stamp;
  });
}

bool byName(const ItemFileEntry& entry, const std::string& name) { return entry.name < name; }

}  // namespace

bool operator==(const CollectionListing& a, const CollectionListing& b) {
  return a.folder == b.folder && a.identity == b.identity && a.metadata == b.metadata && a.readable == b.readable &&
         sameItems(a.items, b.items);
}

void FolderListing::refreshRoot(const CalendarRoot& root) {
  RootEntry fresh;
  std::vector<CollectionListing> found;
  for (auto& folder : listCollections(root, type_, &fresh.problems)) {
    CollectionListing listing;
    if (auto stamp = FileStamp::of(folder.localPath)) {
      listing.identity.device = stamp->device;
      listing.identity.inode = stamp->inode;
    }
    listing.metadata = metadataStamps(folder);
    listing.items = listItemFiles(folder, &listing.readable);
    listing.error = listing.readable ? 0 : errno;
    itemsExamined_ += listing.items.size();
    listing.linkedItems = static_cast<size_t>(
        std::count_if(listing.items.begin(), listing.items.end(), [](const ItemFileEntry& e) { return e.isLink; }));
    listing.folder = std::move(folder);
    fresh.collectionPaths.push_back(listing.folder.localPath);
    found.push_back(std::move(listing));
  }

  auto old = roots_.find(root.localPath);
  bool changed = old == roots_.end() || old->second.collectionPaths != fresh.collectionPaths;
  for (size_t i = 0; !changed && i < found.size(); ++i) {
    const CollectionListing* before = collection(found[i].folder.localPath);
    changed = !before || !(*before == found[i]);
  }
  if (old != roots_.end())
    for (const auto& path : old->second.collectionPaths) collections_.erase(path);
  for (auto& listing : found) {
    std::string path = listing.folder.localPath;
    collections_.insert_or_assign(std::move(path), std::move(listing));
  }
  if (changed) ++version_;
  auto& entry = roots_[root.localPath];
  entry = std::move(fresh);
  reorder(entry);
}

void FolderListing::reorder(RootEntry& root) {
  root.ordered.clear();
  for (const auto& path : root.collectionPaths) {
    auto it = collections_.find(path);
    if (it != collections_.end()) root.ordered.push_back(&it->second);
  }
}

bool FolderListing::refreshItem(const std::string& collectionPath, const std::string& name) {
  auto it = collections_.find(collectionPath);
  if (it == collections_.end()) return false;
  auto& items = it->second.items;
  auto at = std::lower_bound(items.begin(), items.end(), name, byName);
  bool present = at != items.end() && at->name == name;
  auto now = itemFileEntry(collectionPath, name);
  ++itemsExamined_;
  size_t& linked = it->second.linkedItems;
  if (present && at->isLink) --linked;
  if (now) {
    if (now->isLink) ++linked;
    bool same = present && at->stamp == now->stamp;
    if (present)
      *at = std::move(*now);
    else
      items.insert(at, std::move(*now));
    if (!same) ++version_;
  } else if (present) {
    items.erase(at);
    ++version_;
  }
  return true;
}

void FolderListing::refreshLinkedItems() {
  std::vector<std::pair<std::string, std::string>> linked;
  for (const auto& [path, listing] : collections_) {
    if (!listing.linkedItems) continue;
    for (const auto& item : listing.items)
      if (item.isLink) linked.emplace_back(path, item.name);
  }
  for (const auto& [path, name] : linked) refreshItem(path, name);
}

const std::vector<const CollectionListing*>& FolderListing::collections(const std::string& rootPath) const {
  static const std::vector<const CollectionListing*> none;
  auto it = roots_.find(rootPath);
  return it == roots_.end() ? none : it->second.ordered;
}

const std::vector<FolderProblem>& FolderListing::problems(const std::string& rootPath) const {
  static const std::vector<FolderProblem> none;
  auto it = roots_.find(rootPath);
  return it == roots_.end() ? none : it->second.problems;
}

const CollectionListing* FolderListing::collection(const std::string& localPath) const {
  auto it = collections_.find(localPath);
  return it == collections_.end() ? nullptr : &it->second;
}

}  // namespace kestrel::internal
