// The geocoding reply read element by element: which results come back, with which
// coordinates, and what carries over (nothing) from one result to the next.
#include <gtest/gtest.h>

#include "platform/net/XMLParser.h"
#include "tests/views/map/MapPageTestSupport.h"
#include "views/FWGeocodeReader.h"

namespace mappage {
namespace {

struct Read {
  std::vector<FWGeocodeReader::Result> results;
  std::optional<std::string> status;
};

Read readReply(const std::string& xml) {
  struct Delegate : net::XMLParserDelegate {
    FWGeocodeReader reader;
    Read read;
    void parserDidStartDocument(net::XMLParser&) override { reader.startDocument(); }
    void parser(net::XMLParser&, const net::XMLElementStart& start) override { reader.startElement(start.name); }
    void parser(net::XMLParser&, std::string_view text) override { reader.characters(text); }
    void parser(net::XMLParser&, const net::XMLElementEnd& end) override {
      if (auto result = reader.endElement(end.name)) read.results.push_back(*result);
    }
    void parserDidEndDocument(net::XMLParser&) override {
      read.status = reader.status();
      reader.endDocument();
    }
  } delegate;
  net::XMLParser parser(xml);
  parser.setDelegate(&delegate);
  EXPECT_TRUE(parser.parse()) << parser.parserError();
  return delegate.read;
}

std::string describe(const Read& read) {
  std::string out = read.status.value_or("-");
  for (const auto& r : read.results)
    out += " | " + r.address + " " + (r.coordinates ? r.coordinates->description() : "(" + r.latitudeText + "," + r.longitudeText + ")");
  return out;
}

TEST(FWGeocodeReaderTest, ResultsComeOnlyFromCompleteTopLevelResultsOnTheGlobe) {
  struct Case {
    const char* name;
    std::string reply;
    std::string read;
  } cases[] = {
      {"two results", geocodeReply("OK", geocodeResult("A", "51.5", "-0.12") + geocodeResult("B", " +1 ", "2\n")),
       "OK | A <+51.500000,-0.120000> | B <+1.000000,+2.000000>"},
      {"off the globe", geocodeReply("OK", geocodeResult("Far", "90.5", "0") + geocodeResult("Inf", "0", "inf")),
       "OK | Far (90.5,0) | Inf (0,inf)"},
      {"edges of the globe", geocodeReply("OK", geocodeResult("Pole", "-90", "180")), "OK | Pole <-90.000000,+180.000000>"},
      {"not numbers", geocodeReply("OK", geocodeResult("X", "1,5", "0x10")), "OK | X (1,5,0x10)"},
      {"no status", "<GeocodeResponse>" + geocodeResult("A", "1", "2") + "</GeocodeResponse>", "- | A <+1.000000,+2.000000>"},
      {"result nested elsewhere", "<GeocodeResponse><status>OK</status><other>" + geocodeResult("N", "1", "2") +
                                      "</other></GeocodeResponse>", "OK"},
      {"another root", "<Reply><status>OK</status>" + geocodeResult("R", "1", "2") + "</Reply>", "-"},
      {"fields at the wrong depth",
       geocodeReply("OK", "<result><formatted_address>A</formatted_address><lat>1</lat><lng>2</lng></result>"), "OK"},
      // A second result never borrows what the first one had.
      {"fields do not carry over",
       geocodeReply("OK", geocodeResult("A", "1", "2") +
                              "<result><geometry><location><lat>3</lat><lng>4</lng></location></geometry></result>"),
       "OK | A <+1.000000,+2.000000>"},
      {"escaped address", geocodeReply("OK", geocodeResult("Caf&#233; &amp; <![CDATA[<b>]]>", "0", "0")),
       "OK | Caf\xc3\xa9 & <b> <+0.000000,+0.000000>"},
  };
  for (const auto& c : cases) EXPECT_EQ(describe(readReply(c.reply)), c.read) << c.name;
}

}  // namespace
}  // namespace mappage
