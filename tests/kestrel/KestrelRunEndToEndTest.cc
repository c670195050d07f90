// `kestrel run` as a process with the real tasks and events plug-ins on a generated device,
// the host's timer out of the way: device events and reminders that another program writes
// into the calendar store's folders reach the screen through the store's watcher, with no
// refresh asked for.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>

#include "platform/calendarstore/CalendarStore.h"
#include "platform/foundation/Files.h"
#include "tests/host/KestrelProcess.h"
#include "tests/kestrel/GeneratedDevice.h"

namespace {

using kestrel::CalendarStore;
using kestrel::Date;
using kestrel::test::GeneratedDevice;

constexpr double kWatchdog = 60;

std::string ics(const std::string& component) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other Program//EN\r\n" + component + "END:VCALENDAR\r\n";
}

// The first collection folder of a store folder.
std::string firstCollection(const std::string& folder) {
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.is_directory()) found.push_back(entry.path().string());
  std::sort(found.begin(), found.end());
  return found.empty() ? std::string() : found.front();
}

// Writes as another program does: a whole file renamed into place.
void writeAsAnotherProgram(const std::string& path, const std::string& text) {
  ASSERT_TRUE(kestrel::files::writeFileAtomically(path, text)) << path;
}

std::string deviceEvent(const std::string& uid, const std::string& title) {
  return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20261208T140000Z\r\nSUMMARY:" + title +
         "\r\nDTSTART:20261208T160000Z\r\nDTEND:20261208T170000Z\r\nEND:VEVENT\r\n";
}

std::string deviceReminder(const std::string& uid, const std::string& title) {
  return "BEGIN:VTODO\r\nUID:" + uid + "\r\nDTSTAMP:20261208T140000Z\r\nSUMMARY:" + title +
         "\r\nDUE:20261208T160000Z\r\nSTATUS:NEEDS-ACTION\r\nEND:VTODO\r\n";
}

// Items another program writes into the first collection of one of the store's folders.
struct ForeignWrites {
  const char* name;
  const char* folder;
  std::string (*component)(const std::string& uid, const std::string& title);
};

class KestrelRunEndToEnd : public ::testing::TestWithParam<ForeignWrites> {};

// Both plug-ins at real speed and a timer that never comes: only the plug-ins' own watching,
// and the host's eye on the applications' data, refresh.
kestrel::test::RunningProcess startWithoutTimer(const GeneratedDevice& device) {
  const std::string scratch = device.root() + "/scratch";
  std::filesystem::create_directories(scratch);
  return kestrel::test::startKestrel(
      {"run", "--plugin", TW_PLUGIN_PATH, "--plugin", TW_CAL_PLUGIN_PATH, "--root", device.root(), "--now",
       GeneratedDevice::kNow, "--tz", GeneratedDevice::kZone, "--speed", "1", "--for", "10m", "--timer", "1d",
       "--option", "maxTasks=40"},
      scratch);
}

// Interrupts the run at the end of the test, however it ends.
struct Stop {
  kestrel::test::RunningProcess& process;
  ~Stop() {
    if (process.pid > 0) ::kill(process.pid, SIGINT);
  }
};

void expectCleanEnd(kestrel::test::RunningProcess& process) {
  ::kill(process.pid, SIGINT);
  auto run = kestrel::test::finishKestrel(process, kWatchdog);
  process.pid = -1;
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("stopped: "), std::string::npos) << run.out;
}

// The second item comes within a second of the first being shown, while the plug-in still
// holds back further refreshes: it must show all the same.
TEST_P(KestrelRunEndToEnd, ItemsWrittenByAnotherProgramReachTheScreenWithoutARefresh) {
  const ForeignWrites& writes = GetParam();
  GeneratedDevice device{{.reminders = true, .calendars = true}};
  ASSERT_TRUE(device.ok()) << device.error();
  auto process = startWithoutTimer(device);
  ASSERT_GT(process.pid, 0);
  Stop stop{process};
  ASSERT_TRUE(kestrel::test::waitForOutput(process, "libTWCalPlugin  added  ", kWatchdog))
      << kestrel::test::outputSoFar(process);
  ASSERT_TRUE(kestrel::test::waitForOutput(process, "libTWPlugin  added  ", kWatchdog));

  const std::string collection = firstCollection(device.localPath(writes.folder));
  ASSERT_FALSE(collection.empty());
  const std::vector<std::string> titles{"Written by another program", "Written right after it"};
  for (size_t i = 0; i < titles.size(); ++i) {
    const std::string uid = "elsewhere-" + std::to_string(i);
    const std::string& title = titles[i];
    writeAsAnotherProgram(collection + "/" + uid + ".ics", ics(writes.component(uid, title)));
    EXPECT_TRUE(kestrel::test::waitForOutput(process, title, kWatchdog)) << kestrel::test::outputSoFar(process);
  }
  expectCleanEnd(process);
}

INSTANTIATE_TEST_SUITE_P(, KestrelRunEndToEnd,
                         ::testing::Values(ForeignWrites{"DeviceEvents", CalendarStore::kEventsFolder, deviceEvent},
                                           ForeignWrites{"DeviceReminders", CalendarStore::kRemindersFolder,
                                                         deviceReminder}),
                         [](const ::testing::TestParamInfo<ForeignWrites>& tested) {
                           return std::string(tested.param.name);
                         });

// Taskwell commits into its write-ahead log while the host runs: both sections show the
// change without waiting for the host's timer.
TEST(KestrelRunTaskwellWrites, ATaskwellWriteReachesBothSectionsBeforeTheHostsTimer) {
  GeneratedDevice device{{.reminders = true, .calendars = true}};
  ASSERT_TRUE(device.ok()) << device.error();
  const std::string task = device.firstTaskKey();
  ASSERT_FALSE(task.empty());
  device.clearOptions();
  auto process = startWithoutTimer(device);
  ASSERT_GT(process.pid, 0);
  Stop stop{process};
  ASSERT_TRUE(kestrel::test::waitForOutput(process, "libTWCalPlugin  added  ", kWatchdog))
      << kestrel::test::outputSoFar(process);
  ASSERT_TRUE(kestrel::test::waitForOutput(process, "libTWPlugin  added  ", kWatchdog));

  Date start;
  ASSERT_TRUE(Date::parseISO8601("2026-12-08T16:00:00Z", &start));
  device.addTaskwellEvent(9101, {"Added in Taskwell just now", start, start.addingTimeInterval(3600), {}});
  EXPECT_TRUE(kestrel::test::waitForOutput(process, "Added in Taskwell just now", kWatchdog))
      << kestrel::test::outputSoFar(process);
  device.renameTask(task, "Renamed in Taskwell just now");
  EXPECT_TRUE(kestrel::test::waitForOutput(process, "Renamed in Taskwell just now", kWatchdog))
      << kestrel::test::outputSoFar(process);
  EXPECT_NE(kestrel::test::outputSoFar(process).find("libTWPlugin  changed  " + task + "  "), std::string::npos)
      << kestrel::test::outputSoFar(process);
  expectCleanEnd(process);
}

}  // namespace
