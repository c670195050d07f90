// The settings application's specifier lists: the input is a plug-in's root pane
// ("Settings.plist") in a copy of the tasks plug-in's real settings bundle, so its links may
// lead to the bundle's other lists or back to itself. Every pane found is opened and its rows
// read as the application shows them; a few rows are then set as a person would.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Files.h"
#include "platform/host/PluginPreferences.h"
#include "platform/settings/SettingsApplication.h"
#include "platform/settings/SettingsRows.h"

namespace {

constexpr size_t kPanesOpened = 8;
constexpr size_t kRowsTouched = 4;

std::string gLibrary;
std::string gRootPane;
std::string gDomainFile;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kestrel::fuzz::prepareDeviceRoot();
  namespace fs = std::filesystem;
  std::string folder = kestrel::Device::path("/Library/Kestrel");
  fs::create_directories(folder);
  fs::copy(KESTREL_FUZZ_RESOURCES "/TWPlugin.bundle", folder + "/TWPlugin.bundle", fs::copy_options::recursive);
  gLibrary = folder + "/libTWPlugin.so";
  gRootPane = folder + "/TWPlugin.bundle/Settings.plist";
  auto domain = kestrel::PluginPreferences::domainForLibrary(gLibrary);
  if (!domain) std::abort();
  gDomainFile = kestrel::Device::path(kestrel::PluginPreferences::devicePathForDomain(*domain));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kestrel;
  if (!files::writeFileAtomically(gRootPane, data, size)) std::abort();
  files::removeFile(gDomainFile);  // each input starts from the defaults
  auto app = SettingsApplication::open({gLibrary});
  if (!app) std::abort();  // the bundle is there whatever its root pane holds
  auto panes = (*app)->panes();
  for (size_t i = 0; i < panes.size() && i < kPanesOpened; ++i) {
    auto pane = (*app)->openPane(panes[i]);
    if (!pane) continue;
    size_t touched = 0;
    for (const auto& row : settingsRows(**pane)) {
      if (touched >= kRowsTouched) break;
      switch (row.type) {
        case PSCellType::Switch:
          (void)settingsToggle(**pane, row.title), ++touched;
          break;
        case PSCellType::LinkList:
        case PSCellType::EditText:
          (void)settingsSet(**pane, row.title, row.value.empty() ? "7" : row.value), ++touched;
          break;
        case PSCellType::Button:
          (void)settingsPress(**pane, row.title), ++touched;
          break;
        default:
          break;
      }
    }
  }
  return 0;
}
