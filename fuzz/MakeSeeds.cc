// Writes the seed corpora into <dir>/plist, <dir>/keyed_archive and <dir>/ics: a few small
// property lists in both formats, keyed archives of every form the decoder reads (each
// archive prefixed with the byte 1, which selects the raw-bytes mode of
// keyed_archive_fuzzer), and a few .ics items. From the plug-ins' settings bundles:
// <dir>/specifiers holds every specifier list in both formats, and <dir>/options the
// preference domain each bundle's rows write (every row's key with its default). Then
// <dir>/geocode: geocoding replies as the service sends them.
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/foundation/Files.h"
#include "platform/foundation/KeyedArchive.h"

using namespace kestrel;

namespace {

bool write(const std::string& path, const Bytes& bytes) {
  if (files::writeFileAtomically(path, bytes)) return true;
  std::fprintf(stderr, "fuzz_seeds: cannot write %s\n", path.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds DIR\n");
    return 2;
  }
  std::string dir = argv[1];
  PlistValue sample = PlistValue::dict();
  sample.set("title", "Caf\xc3\xa9 \"quoted\" <tag>");
  sample.set("days", PlistValue(PlistValue::Array{2, 3, 4, 5, 6}));
  sample.set("ratio", -0.5);
  sample.set("flag", true);
  sample.set("blob", Bytes{0, 255, 16});
  sample.set("when", Date(818438400));
  sample.set("nested", PlistValue(PlistValue::Array{PlistValue::dict(), PlistValue::array(), "x"}));

  bool ok = true;
  ok &= write(dir + "/plist/sample.bplist", sample.toBytes(PlistValue::Format::Binary));
  ok &= write(dir + "/plist/sample.xml", sample.toBytes(PlistValue::Format::XML));
  ok &= write(dir + "/plist/number.bplist", PlistValue(int64_t{-7}).toBytes(PlistValue::Format::Binary));
  ok &= write(dir + "/plist/uid.bplist", PlistValue(PlistUid{3}).toBytes(PlistValue::Format::Binary));

  auto archive = [&](const std::string& name, Bytes bytes) {
    bytes.insert(bytes.begin(), 1);
    ok &= write(dir + "/keyed_archive/" + name, bytes);
  };
  archive("dict", KeyedArchive::encode(sample));
  archive("days", KeyedArchive::encode(PlistValue(PlistValue::Array{1, 7})));
  Color c = Color::rgba(0.1, 0.5, 0.9, 0.75);
  archive("color-uikit", KeyedArchive::encode(c, KeyedArchive::ColorForm::UIKit));
  archive("color-double", KeyedArchive::encode(c, KeyedArchive::ColorForm::UIKitDouble));
  archive("color-nsrgb", KeyedArchive::encode(c, KeyedArchive::ColorForm::NSRGB));
  archive("color-white", KeyedArchive::encode(c, KeyedArchive::ColorForm::White));
  archive("timezone", KeyedArchive::encode(*TimeZone::named("Europe/London")));

  // .ics items as the calendar store keeps them: a plain reminder, one with a time zone,
  // a rule and an alarm, and an event series with an override.
  auto ics = [&](const std::string& name, const std::string& components) {
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//seed//EN\r\n" + components + "END:VCALENDAR\r\n";
    ok &= write(dir + "/ics/" + name, Bytes(text.begin(), text.end()));
  };
  ics("todo.ics", "BEGIN:VTODO\r\nUID:A\r\nSUMMARY:Call\r\nDUE;VALUE=DATE:20261208\r\nPRIORITY:5\r\nEND:VTODO\r\n");
  ics("todo-rich.ics",
      "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nBEGIN:STANDARD\r\nDTSTART:19701025T030000\r\n"
      "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\n"
      "END:VTIMEZONE\r\nBEGIN:VTODO\r\nUID:B\r\nSUMMARY:Caf\xc3\xa9\\, weekly\r\n"
      "DTSTART;TZID=Europe/Berlin:20261208T090000\r\nDUE;TZID=Europe/Berlin:20261208T100000\r\n"
      "RRULE:FREQ=WEEKLY;COUNT=4\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT15M\r\n"
      "DESCRIPTION:x\r\nEND:VALARM\r\nEND:VTODO\r\n");
  ics("event-series.ics",
      "BEGIN:VEVENT\r\nUID:E\r\nSUMMARY:Stand-up\r\nDTSTART:20261207T090000Z\r\nDTEND:20261207T091500Z\r\n"
      "RRULE:FREQ=DAILY;COUNT=5\r\nEXDATE:20261209T090000Z\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\nUID:E\r\n"
      "RECURRENCE-ID:20261208T090000Z\r\nSUMMARY:Moved\r\nDTSTART:20261208T100000Z\r\n"
      "DTEND:20261208T101500Z\r\nEND:VEVENT\r\n");

  for (const char* plugin : {"TWPlugin", "TWCalPlugin"}) {
    PlistValue domain = PlistValue::dict();
    std::string bundle = std::string(KESTREL_FUZZ_RESOURCES) + "/" + plugin + ".bundle";
    for (const auto& entry : std::filesystem::directory_iterator(bundle)) {
      if (entry.path().extension() != ".plist") continue;
      auto list = PlistValue::fromFile(entry.path().string());
      if (!list) {
        std::fprintf(stderr, "fuzz_seeds: cannot read %s\n", entry.path().c_str());
        ok = false;
        continue;
      }
      std::string name = dir + "/specifiers/" + plugin + "-" + entry.path().stem().string();
      ok &= write(name + ".xml", list->toBytes(PlistValue::Format::XML));
      ok &= write(name + ".bplist", list->toBytes(PlistValue::Format::Binary));
      const PlistValue* items = list->get("items");
      for (const auto& item : items && items->isArray() ? *items->asArray() : PlistValue::Array{}) {
        const PlistValue* value = item.get("default");
        if (std::string key = item.stringForKey("key"); value && !key.empty()) domain.set(key, *value);
      }
    }
    // List options as the settings panes store them, a stray text among the keys included.
    domain.set("tagsFilters", PlistValue(PlistValue::Array{3, "12", " -7 ", "1;drop"}));
    domain.set("hideNativeCals", PlistValue(PlistValue::Array{"Home", "Work"}));
    ok &= write(dir + "/options/" + plugin + ".bplist", domain.toBytes(PlistValue::Format::Binary));
    ok &= write(dir + "/options/" + plugin + ".xml", domain.toBytes(PlistValue::Format::XML));
  }

  auto reply = [&](const std::string& name, const std::string& body) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GeocodeResponse>\n" + body + "</GeocodeResponse>\n";
    ok &= write(dir + "/geocode/" + name, Bytes(text.begin(), text.end()));
  };
  auto result = [](const std::string& address, const std::string& lat, const std::string& lng) {
    return " <result>\n  <type>street_address</type>\n  <formatted_address>" + address +
           "</formatted_address>\n  <geometry>\n   <location>\n    <lat>" + lat + "</lat>\n    <lng>" + lng +
           "</lng>\n   </location>\n   <location_type>ROOFTOP</location_type>\n  </geometry>\n </result>\n";
  };
  reply("one.xml", " <status>OK</status>\n" + result("10 Downing St, London SW1A 2AA, UK", "51.5033635", "-0.1276248"));
  reply("two.xml", " <status>OK</status>\n" + result("Springfield, IL, USA", "39.7817213", "-89.6501481") +
                       result("Springfield, MO, USA", "+37.2089572", " -93.2922989 "));
  reply("off-globe.xml", " <status>OK</status>\n" + result("Nowhere", "91.5", "1e3"));
  reply("zero.xml", " <status>ZERO_RESULTS</status>\n");
  reply("escaped.xml", " <status>OK</status>\n" + result("Caf&#233; &amp; Bar <![CDATA[<b>]]>", "0", "0"));
  return ok ? 0 : 1;
}
