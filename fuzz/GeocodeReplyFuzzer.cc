// The map page's geocoding reply: any bytes go through the XML parser into the reader the
// page uses. Every result it hands back with coordinates must be a position on the globe.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "platform/net/XMLParser.h"
#include "views/FWGeocodeReader.h"

namespace {

struct ReaderDelegate : kestrel::net::XMLParserDelegate {
  FWGeocodeReader reader;
  size_t results = 0;
  void parserDidStartDocument(kestrel::net::XMLParser&) override { reader.startDocument(); }
  void parser(kestrel::net::XMLParser&, const kestrel::net::XMLElementStart& start) override {
    reader.startElement(start.name);
  }
  void parser(kestrel::net::XMLParser&, std::string_view text) override { reader.characters(text); }
  void parser(kestrel::net::XMLParser&, const kestrel::net::XMLElementEnd& end) override {
    auto result = reader.endElement(end.name);
    if (!result) return;
    ++results;
    if (auto c = result->coordinates) {
      if (!(std::abs(c->latitude) <= 90 && std::abs(c->longitude) <= 180)) std::abort();
    }
  }
  void parserDidEndDocument(kestrel::net::XMLParser&) override { reader.endDocument(); }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kestrel::fuzz::prepareDeviceRoot();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ReaderDelegate delegate;
  kestrel::net::XMLParser parser(std::string_view(reinterpret_cast<const char*>(data), size));
  parser.setDelegate(&delegate);
  bool parsed = parser.parse();
  // A failed parse always says why; a finished one never carries an error.
  if (parsed != parser.parserError().empty()) std::abort();
  if (!parsed) delegate.reader.endDocument();
  return 0;
}
