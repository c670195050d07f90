// Queries of a watching store: each change another program makes is seen by the very next
// query, which looks again at only what changed; a query after no change reads no file.
// (CalendarStoreWatch tests: they run the watcher's thread.)
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/calendarstore/CalendarAlarmEngine.h"
#include "platform/calendarstore/CalendarFolders.h"
#include "platform/calendarstore/internal/FolderWatcher.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "tests/calendarstore/EventFixture.h"

namespace kestrel {

struct CalendarStoreTestAccess {
  static void loseNotices(CalendarStore& store) {
    std::lock_guard lock(store.mutex_);
    store.watcher_->loseNotices();
  }
};

namespace test {
namespace {

namespace fs = std::filesystem;

class CalendarStoreWatchedQueries : public EventFixture {
 protected:
  void SetUp() override {
    writeList("home", "Home");
    writeItem("home", "a.ics", ics(todo("A", "SUMMARY:Alpha\r\n")));
    writeItem("home", "b.ics", ics(todo("B", "SUMMARY:Beta\r\n")));
    store = openStore(true);
    ASSERT_TRUE(store->isWatching());
  }
  void TearDown() override { CalendarAlarmEngine::shared().stop(); }

  std::vector<std::string> sortedTitles() {
    auto all = titles(store->remindersMatchingPredicate(CalendarStore::predicateForRemindersInCalendars(std::nullopt)));
    std::sort(all.begin(), all.end());
    return all;
  }
  std::string list(const std::string& id) const { return root.path(std::string(CalendarStore::kRemindersFolder) + "/" + id); }
};

TEST_F(CalendarStoreWatchedQueries, EachChangeIsSeenByTheNextQueryWhichLooksOnlyAtWhatChanged) {
  constexpr uint64_t kWholeRoot = UINT64_MAX;
  struct Case {
    const char* change;
    std::function<void()> make;
    std::vector<std::string> titles;
    uint64_t mostExamined;  // item files whose stamp the query may take
  };
  const Case cases[] = {
      {"edit by atomic rename", [&] { writeItem("home", "a.ics", ics(todo("A", "SUMMARY:Alpha 2\r\n"))); },
       {"Alpha 2", "Beta"}, 1},
      {"edit in place",
       [&] { std::ofstream(itemPath("home", "b.ics"), std::ios::trunc) << ics(todo("B", "SUMMARY:Beta 2\r\n")); },
       {"Alpha 2", "Beta 2"}, 1},
      {"add", [&] { writeItem("home", "c.ics", ics(todo("C", "SUMMARY:Gamma\r\n"))); },
       {"Alpha 2", "Beta 2", "Gamma"}, 1},
      {"delete", [&] { files::removeFile(itemPath("home", "c.ics")); }, {"Alpha 2", "Beta 2"}, 1},
      {"rename", [&] { fs::rename(itemPath("home", "b.ics"), itemPath("home", "renamed.ics")); },
       {"Alpha 2", "Beta 2"}, 2},
      {"a file that is not an item", [&] { writeItem("home", "notes.txt", "x"); }, {"Alpha 2", "Beta 2"}, 0},
      {"new collection",
       [&] {
         writeList("later", "Later");
         writeItem("later", "d.ics", ics(todo("D", "SUMMARY:Delta\r\n")));
       },
       {"Alpha 2", "Beta 2", "Delta"}, kWholeRoot},
      {"list renamed", [&] { fs::rename(list("later"), list("soon")); }, {"Alpha 2", "Beta 2", "Delta"}, kWholeRoot},
      {"edit in the renamed list", [&] { writeItem("soon", "d.ics", ics(todo("D", "SUMMARY:Delta 2\r\n"))); },
       {"Alpha 2", "Beta 2", "Delta 2"}, 1},
      {"collection removed", [&] { fs::remove_all(list("home")); }, {"Delta 2"}, kWholeRoot},
      {"lost notices",
       [&] {
         writeItem("soon", "e.ics", ics(todo("E", "SUMMARY:Epsilon\r\n")));
         CalendarStoreTestAccess::loseNotices(*store);
       },
       {"Delta 2", "Epsilon"}, kWholeRoot},
  };
  sortedTitles();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    c.make();
    auto before = store->activity();
    EXPECT_EQ(sortedTitles(), c.titles);
    auto after = store->activity();
    if (c.mostExamined != kWholeRoot) {
      EXPECT_LE(after.itemsExamined - before.itemsExamined, c.mostExamined);
    }
    // Nothing changed since: nothing is looked at or read.
    EXPECT_EQ(sortedTitles(), c.titles);
    EXPECT_EQ(store->activity().itemsExamined, after.itemsExamined);
    EXPECT_EQ(store->activity().itemsRead, after.itemsRead);
  }
  EXPECT_EQ(store->reminderWithUUID("D")->filePath, std::string(CalendarStore::kRemindersFolder) + "/soon/d.ics");
}

TEST_F(CalendarStoreWatchedQueries, LostNoticesLookAtEveryFileAgain) {
  sortedTitles();
  auto before = store->activity();
  CalendarStoreTestAccess::loseNotices(*store);
  sortedTitles();
  EXPECT_EQ(store->activity().itemsExamined - before.itemsExamined, 2u);
  EXPECT_EQ(store->activity().itemsRead, before.itemsRead);  // the same stamps: nothing read
}

TEST_F(CalendarStoreWatchedQueries, EventQueriesReadOnlyTheChangedFile) {
  writeCalendar("work", "Work");
  writeEvent("work", "m.ics", ics(vevent("m", "SUMMARY:Meeting\r\nDTSTART:20261208T090000Z\r\nDURATION:PT1H\r\n")));
  writeEvent("work", "n.ics", ics(vevent("n", "SUMMARY:Lunch\r\nDTSTART:20261208T120000Z\r\nDURATION:PT1H\r\n")));
  EXPECT_EQ(startsBetween("2026-12-08T00:00:00Z", "2026-12-09T00:00:00Z").size(), 2u);
  auto quiet = store->activity();
  EXPECT_EQ(startsBetween("2026-12-08T00:00:00Z", "2026-12-09T00:00:00Z").size(), 2u);
  EXPECT_EQ(store->activity().itemsExamined, quiet.itemsExamined);
  EXPECT_EQ(store->activity().itemsRead, quiet.itemsRead);

  writeEvent("work", "m.ics", ics(vevent("m", "SUMMARY:Moved\r\nDTSTART:20261208T100000Z\r\nDURATION:PT1H\r\n")));
  EXPECT_EQ(startsBetween("2026-12-08T00:00:00Z", "2026-12-09T00:00:00Z"),
            (std::vector<std::string>{"2026-12-08T10:00:00Z Moved", "2026-12-08T12:00:00Z Lunch"}));
  EXPECT_EQ(store->activity().itemsExamined - quiet.itemsExamined, 1u);
  EXPECT_EQ(store->activity().itemsRead - quiet.itemsRead, 1u);
}

TEST_F(CalendarStoreWatchedQueries, AChangeAQueryAlreadySawIsStillAnnounced) {
  int posted = 0;
  NotificationCenter::defaultCenter().addObserver(
      this, CalendarStore::kChangedNotification, [&](const Notification&) { ++posted; }, store.get());
  writeItem("home", "c.ics", ics(todo("C", "SUMMARY:Gamma\r\n")));
  EXPECT_EQ(sortedTitles(), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (posted == 0 && std::chrono::steady_clock::now() < deadline) RunLoop::main().runFor(0.02);
  NotificationCenter::defaultCenter().removeObserver(this);
  EXPECT_EQ(posted, 1);
}

TEST_F(CalendarStoreWatchedQueries, AnItemThatLinksElsewhereFollowsItsTarget) {
  // The target's folder is not watched: its changes send no notice to the list's folder.
  std::string target = root.path("/elsewhere/t.ics");
  files::writeFileAtomically(target, ics(todo("T", "SUMMARY:Linked\r\n")));
  fs::create_symlink(target, itemPath("home", "t.ics"));
  EXPECT_EQ(sortedTitles(), (std::vector<std::string>{"Alpha", "Beta", "Linked"}));
  files::writeFileAtomically(target, ics(todo("T", "SUMMARY:Linked and edited\r\n")));
  EXPECT_EQ(sortedTitles(), (std::vector<std::string>{"Alpha", "Beta", "Linked and edited"}));
}

TEST_F(CalendarStoreWatchedQueries, ARootMadeLaterIsSeenByTheNextQuery) {
  std::string user = root.path("/home/user/reminders");
  fs::create_directories(fs::path(user).parent_path());
  CalendarFolders::setChosen(EntityType::Reminder, {user});
  store = openStore(true);
  EXPECT_TRUE(sortedTitles().empty());
  fs::create_directories(user + "/todo");
  files::writeFileAtomically(user + "/todo/x.ics", ics(todo("X", "SUMMARY:Made later\r\n")));
  EXPECT_EQ(sortedTitles(), (std::vector<std::string>{"Made later"}));
  files::writeFileAtomically(user + "/todo/x.ics", ics(todo("X", "SUMMARY:Edited\r\n")));
  EXPECT_EQ(sortedTitles(), (std::vector<std::string>{"Edited"}));
  CalendarFolders::setChosen(EntityType::Reminder, {});
}

TEST_F(CalendarStoreWatchedQueries, AListsMetadataAndPermissionsAreSeenByTheNextQuery) {
  auto home = [&] { return store->calendarWithIdentifier("home"); };
  ASSERT_TRUE(home());
  root.writeFile(std::string(CalendarStore::kRemindersFolder) + "/home/displayname", "House");
  EXPECT_EQ(home()->title, "House");
  root.writeFile(std::string(CalendarStore::kRemindersFolder) + "/home/readonly", "");
  EXPECT_FALSE(home()->allowsModifications);
  files::removeFile(list("home") + "/readonly");
  EXPECT_TRUE(home()->allowsModifications);
}

TEST_F(CalendarStoreWatchedQueries, TheAlarmEnginePlansOnTheSharedStoreReadingOnlyWhatChanged) {
  Clock::fix(iso("2026-12-08T15:00:00Z"));
  writeCalendar("work", "Work");
  auto meeting = [&](const char* trigger) {
    writeEvent("work", "m.ics",
               ics(vevent("m", std::string("SUMMARY:Meeting\r\nDTSTART:20261208T160000Z\r\nDURATION:PT1H\r\n"
                                           "BEGIN:VALARM\r\nACTION:AUDIO\r\nTRIGGER:") +
                                   trigger + "\r\nEND:VALARM\r\n")));
  };
  meeting("-PT15M");
  auto& engine = CalendarAlarmEngine::shared();
  engine.start();
  EXPECT_EQ(engine.nextAlarmDate(), iso("2026-12-08T15:45:00Z"));
  auto planned = store->activity();
  NotificationCenter::defaultCenter().post(CalendarStore::kChangedNotification);
  EXPECT_EQ(store->activity().itemsExamined, planned.itemsExamined);  // the plan used the plug-in's store
  EXPECT_EQ(store->activity().itemsRead, planned.itemsRead);
  meeting("-PT5M");
  NotificationCenter::defaultCenter().post(CalendarStore::kChangedNotification);
  EXPECT_EQ(engine.nextAlarmDate(), iso("2026-12-08T15:55:00Z"));
  EXPECT_EQ(store->activity().itemsRead - planned.itemsRead, 1u);
}

TEST_F(CalendarStoreWatchedQueries, OpenSharedHandsOutTheWatchingStoreOverTheSameFolders) {
  EXPECT_EQ(CalendarStore::openShared(), store);
  auto unwatched = openStore(false);
  store.reset();
  auto shared = CalendarStore::openShared();
  EXPECT_NE(shared, unwatched);
  EXPECT_TRUE(shared->isWatching());
  EXPECT_EQ(CalendarStore::openShared(), shared);
}

}  // namespace
}  // namespace test
}  // namespace kestrel
