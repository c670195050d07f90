// The option values of a plug-in's preference domain: the input is the domain's file. What
// reads as a dictionary is looked up key by key the ways the plug-ins read options (with the
// plug-ins' ranges installed), and list options are turned into SQL key lists. A settings
// write is then merged into the file: it must keep every key the file held.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "database/FWSQLText.h"
#include "fuzz/FuzzSupport.h"
#include "model/TWOptionRanges.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Files.h"
#include "platform/host/PluginPreferences.h"
#include "runtime/FWPreferences.h"

namespace {

constexpr const char* kDomain = "com.kzt.kestrel.TWPlugin";
constexpr size_t kKeysRead = 200;
std::string gDomainFile;

bool isKeyList(const std::string& sql) {
  return sql.find_first_not_of("0123456789-,") == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kestrel::fuzz::prepareDeviceRoot();
  gDomainFile = kestrel::Device::path(kestrel::PluginPreferences::devicePathForDomain(kDomain));
  kestrel::files::createDirectories(kestrel::files::deletingLastPathComponent(gDomainFile));
  TWInstallOptionRanges();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kestrel;
  if (!files::writeFileAtomically(gDomainFile, data, size)) std::abort();
  auto options = PluginPreferences::read(kDomain);
  if (!options) return 0;
  const PlistValue::Dict* dict = options->asDict();
  if (!dict) std::abort();  // a read domain is a dictionary

  FWPreferences prefs(*options);
  size_t keys = 0;
  for (const auto& [key, value] : *dict) {
    if (++keys > kKeysRead) break;
    (void)prefs.boolValue(key, false);
    int number = prefs.intValue(key, 0);
    if (auto range = TWOptionRangeForKey(key); range && (number < range->first || number > range->second))
      std::abort();
    (void)prefs.stringValue(key, std::nullopt);
    if (!isKeyList(FWSQLIntegerList(prefs.arrayValue(key, {}), "Fuzz", key))) std::abort();
    (void)prefs.objectValue(key, std::nullopt);
  }
  (void)prefs.description();

  PlistValue::Dict change{{"maxTasks", PlistValue(int64_t{3})}};
  if (PluginPreferences::merge(kDomain, change)) return 0;
  auto merged = PluginPreferences::read(kDomain);
  if (!merged || !merged->asDict()) std::abort();
  for (const auto& [key, value] : *dict)
    if (key != "maxTasks" && !merged->get(key)) std::abort();
  if (merged->intForKey("maxTasks", 0) != 3) std::abort();
  return 0;
}
