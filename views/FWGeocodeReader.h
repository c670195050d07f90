// FWGeocodeReader: follows the geocoding service's XML reply (XML output) element by
// element, as the map page's parser delegate hears it, and hands back each complete result.
//
// A result is a "/GeocodeResponse/result" element with its "formatted_address" and its
// "geometry/location" "lat" and "lng"; elements of the same names anywhere else are
// ignored. Degrees are decimal numbers (spaces and a leading '+' allowed) within ±90 and
// ±180; a result whose degrees are not a position on the globe comes back without
// coordinates, with its texts, so the caller can say what it ignored.
//
// Holds only what the reply's text adds up to (the reply is size-limited by its parser).
// Not thread-safe; one reader per page.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/TWCoordinates.h"

class FWGeocodeReader {
 public:
  struct Result {
    std::string address;
    std::string latitudeText;
    std::string longitudeText;
    std::optional<TWCoordinates> coordinates;  // none when off the globe
  };

  void startDocument();
  void startElement(const std::string& name);
  void characters(std::string_view text);
  // The result that `name` completes, if it completes one.
  std::optional<Result> endElement(const std::string& name);
  // Forgets the text of a finished or abandoned document.
  void endDocument();

  // The reply's "/GeocodeResponse/status", once read.
  const std::optional<std::string>& status() const { return status_; }

  // The text as degrees within ±limit; none otherwise.
  static std::optional<double> parseDegrees(std::string_view text, double limit);

 private:
  std::string path_;
  std::string value_;
  std::optional<std::string> status_;
  std::optional<std::string> address_;
  std::optional<std::string> latitude_;
  std::optional<std::string> longitude_;
};
