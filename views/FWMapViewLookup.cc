// The map page's requests: the device's region, then the geocoding of the place text, and
// the parsing of the geocoding service's XML reply into pins.
#include "runtime/FWLogging.h"
#include "views/FWMapView.h"
#include "views/FWMapViewText.h"

using namespace kestrel;
using namespace kestrel::ui;

void FWMapView::startRequest(const std::string& url) {
  lookupResponse_.clear();
  addressLookup_ = net::URLConnection::connectionWithRequest(
      net::URLRequest{.url = url, .timeoutSeconds = services_.timeoutSeconds, .maxBytes = services_.maxReplyBytes},
      this);
}

void FWMapView::cancelRequest() {
  if (!addressLookup_) return;
  addressLookup_->cancel();
  addressLookup_.reset();
  waitingForLocale_ = false;
  waitingForAnnotations_ = false;
}

void FWMapView::lookupLocale() {
  waitingForLocale_ = true;
  startRequest(services_.countryServiceURL);
}

void FWMapView::lookupAnnotationsForLocale(const std::string& region) {
  std::string url = KSFormat("%@?address=%@&region=%@&sensor=false", services_.geocoderURL,
                             FWMapViewGeocodeQuery(location_), region);
  FWLogWithTag(kFWLogTagFWMapView, "Looking up geocode location; URL = %@", url);
  waitingForAnnotations_ = true;
  startRequest(url);
}

// ---- URL connection delegate -----------------------------------------------------------------

void FWMapView::connection(net::URLConnection&, const net::URLResponse&) {
  lookupResponse_.clear();
  lookupResponse_.reserve(2000);
}

void FWMapView::connection(net::URLConnection&, std::string_view didReceiveData) {
  lookupResponse_.append(didReceiveData);
}

void FWMapView::connectionDidFinishLoading(net::URLConnection&) {
  // The connection is dropped here, from inside its own delivery, which it allows.
  addressLookup_.reset();
  if (waitingForLocale_) {
    waitingForLocale_ = false;
    std::optional<std::string> region = FWMapViewRegionCode(lookupResponse_);
    if (region) {
      FWLogWithTag(kFWLogTagFWMapView, "Found current locale = %@", *region);
    } else {
      FWLogWithTag(kFWLogTagFWMapView, "No region code in the country reply (%@); looking up without one",
                   FWMapViewReplyLogText(lookupResponse_, 64));
    }
    lookupAnnotationsForLocale(region.value_or(""));
  } else if (waitingForAnnotations_) {
    waitingForAnnotations_ = false;
    removeAllAnnotations(*mapView_);
    parseGeocodeReply();
    const auto& pins = mapView_->annotations();
    if (!pins.empty()) {
      zoomToFitOnMain();
      if (pins.size() == 1) selectAnnotation(std::dynamic_pointer_cast<FWMapAnnotation>(pins.front()));
    } else {
      lookupFailed();
      FWLogWithTag(kFWLogTagFWMapView, "Unable to get geocode location; response = %@",
                   FWMapViewReplyLogText(lookupResponse_, kFWMapViewLoggedReplyBytes));
    }
  }
}

void FWMapView::connection(net::URLConnection&, const net::URLError& didFailWithError) {
  addressLookup_.reset();
  waitingForLocale_ = false;
  waitingForAnnotations_ = false;
  removeAllAnnotations(*mapView_);
  FWLogWithTag(kFWLogTagFWMapView, "Error looking up geocode location = %@", didFailWithError.message);
  lookupFailed();
}

void FWMapView::parseGeocodeReply() {
  net::XMLParser xml(lookupResponse_, services_.maxReplyBytes);
  xml.setDelegate(this);
  if (!xml.parse()) {
    FWLogWithTag(kFWLogTagFWMapView, "Unable to parse geocode response; %@", xml.parserError());
    // A reply that breaks off is refused whole, pins found before the break included.
    removeAllAnnotations(*mapView_);
    reader_.endDocument();
  }
}

// ---- XML parser delegate ---------------------------------------------------------------------

void FWMapView::parserDidStartDocument(net::XMLParser&) { reader_.startDocument(); }

void FWMapView::parser(net::XMLParser&, const net::XMLElementStart& didStartElement) {
  reader_.startElement(didStartElement.name);
}

void FWMapView::parser(net::XMLParser&, std::string_view foundCharacters) { reader_.characters(foundCharacters); }

void FWMapView::parser(net::XMLParser&, const net::XMLElementEnd& didEndElement) {
  auto result = reader_.endElement(didEndElement.name);
  if (!result) return;
  if (result->coordinates) {
    auto pin = FWMapAnnotation::initWithTitle(title_, result->address,
                                              {result->coordinates->latitude, result->coordinates->longitude});
    addAnnotationOnMain(pin);
    FWLogWithTag(kFWLogTagFWMapView, "Found new geocode location = %@", pin->description());
  } else {
    FWLogWithTag(kFWLogTagFWMapView, "Ignoring a geocode result outside the globe (%@, %@)", result->latitudeText,
                 result->longitudeText);
  }
}

void FWMapView::parserDidEndDocument(net::XMLParser&) { reader_.endDocument(); }
