// The Settings application over hand-made settings bundles: how far it walks links between
// lists, and how rows show values a hostile list gives them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "platform/foundation/Files.h"
#include "platform/foundation/LogStore.h"
#include "platform/foundation/PlistValue.h"
#include "platform/settings/SettingsApplication.h"
#include "platform/settings/SettingsRows.h"
#include "tests/support/TempDeviceRoot.h"

namespace kestrel::test {
namespace {

PlistValue linkRow(const std::string& label, const std::string& list) {
  PlistValue row = PlistValue::dict();
  row.set("cell", "PSLinkCell");
  row.set("label", label);
  row.set("key", list);
  return row;
}

// A plug-in library path whose settings bundle holds `lists` (name -> items).
std::string installBundle(const TempDeviceRoot& root, const std::string& stem,
                          const std::map<std::string, PlistValue::Array>& lists) {
  std::string folder = root.path("/Library/Kestrel");
  for (const auto& [name, items] : lists) {
    PlistValue list = PlistValue::dict();
    list.set("id", stem);
    list.set("items", PlistValue(items));
    EXPECT_TRUE(files::writePlistAtomically(folder + "/" + stem + ".bundle/" + name + ".plist", list,
                                            PlistValue::Format::Binary));
  }
  return folder + "/lib" + stem + ".so";
}

bool logged(const std::string& text) {
  for (const auto& entry : LogStore::query())
    if (entry.message.find(text) != std::string::npos) return true;
  return false;
}

TEST(SettingsApplicationTest, ListsLinkingBackToThemselvesListAtMostThePaneLimitAndTheNextPlugInStillShows) {
  TempDeviceRoot root;
  // Twelve links from the root list back to itself, four levels deep: 22,621 paths.
  PlistValue::Array loops;
  for (int i = 0; i < 12; ++i) loops.push_back(linkRow("Loop " + std::to_string(i), "Settings"));
  std::string hostile = installBundle(root, "Loops", {{"Settings", loops}});
  std::string plain = installBundle(root, "Plain", {{"Settings", {linkRow("Display", "Display")}}, {"Display", {}}});

  auto app = SettingsApplication::open({hostile, plain});
  ASSERT_TRUE(app) << app.error();
  auto panes = (*app)->panes();
  std::set<std::string> paths;
  size_t loopPanes = 0;
  for (const auto& pane : panes) {
    paths.insert(pane.path);
    if (pane.plugin == 0) ++loopPanes;
  }
  EXPECT_EQ(loopPanes, SettingsApplication::kMaxPanesPerPlugin);
  EXPECT_EQ(paths.size(), panes.size());
  EXPECT_TRUE(paths.count("plain") && paths.count("plain/display"));
  EXPECT_TRUE(logged("loops links to more than 100 panes"));
  EXPECT_FALSE(logged("plain links to more"));
}

TEST(SettingsApplicationTest, TextRowsShowAnyRealDefaultWholeOnlyWhenItFitsAnInteger) {
  struct Case {
    double value;
    std::string shown;
  } cases[] = {
      {7.0, "7"},
      {-3.0, "-3"},
      {2.5, "2.500000"},
      {1e19, "10000000000000000000.000000"},
      {-1e19, "-10000000000000000000.000000"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {std::nan(""), "nan"},
  };
  TempDeviceRoot root;
  PlistValue::Array rows;
  for (size_t i = 0; i < std::size(cases); ++i) {
    PlistValue row = PlistValue::dict();
    row.set("cell", "PSEditTextCell");
    row.set("label", "Field " + std::to_string(i));
    row.set("key", "field" + std::to_string(i));
    row.set("default", cases[i].value);
    rows.push_back(row);
  }
  auto app = SettingsApplication::open({installBundle(root, "Reals", {{"Settings", rows}})});
  ASSERT_TRUE(app) << app.error();
  auto pane = (*app)->openPane("reals");
  ASSERT_TRUE(pane) << pane.error();
  auto shown = settingsRows(**pane);
  ASSERT_EQ(shown.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(shown[i].value, cases[i].shown) << cases[i].value;
}

}  // namespace
}  // namespace kestrel::test
