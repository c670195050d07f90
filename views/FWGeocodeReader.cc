#include "views/FWGeocodeReader.h"

#include <charconv>
#include <cmath>

namespace {

constexpr std::string_view kResultPath = "/GeocodeResponse/result";

}  // namespace

std::optional<double> FWGeocodeReader::parseDegrees(std::string_view text, double limit) {
  size_t begin = text.find_first_not_of(" \t\r\n");
  size_t end = text.find_last_not_of(" \t\r\n");
  if (begin == std::string_view::npos) return std::nullopt;
  const char* first = text.data() + begin;
  const char* last = text.data() + end + 1;
  if (*first == '+') ++first;
  double value = 0;
  auto [stop, error] = std::from_chars(first, last, value);
  if (error != std::errc() || stop != last || !std::isfinite(value) || std::abs(value) > limit) return std::nullopt;
  return value;
}

void FWGeocodeReader::startDocument() {
  path_.clear();
  path_.reserve(100);
  value_.clear();
  value_.reserve(100);
  status_.reset();
}

void FWGeocodeReader::startElement(const std::string& name) {
  value_.clear();
  path_ += "/" + name;
  if (name == "result" && path_ == kResultPath) {
    address_.reset();
    latitude_.reset();
    longitude_.reset();
  }
}

void FWGeocodeReader::characters(std::string_view text) { value_.append(text); }

std::optional<FWGeocodeReader::Result> FWGeocodeReader::endElement(const std::string& name) {
  std::optional<Result> done;
  if (name == "status" && path_ == "/GeocodeResponse/status") {
    status_ = value_;
  } else if (name == "formatted_address" && path_ == "/GeocodeResponse/result/formatted_address") {
    address_ = value_;
  } else if (name == "lat" && path_ == "/GeocodeResponse/result/geometry/location/lat") {
    latitude_ = value_;
  } else if (name == "lng" && path_ == "/GeocodeResponse/result/geometry/location/lng") {
    longitude_ = value_;
  } else if (name == "result" && path_ == kResultPath && address_ && latitude_ && longitude_) {
    done = Result{*address_, *latitude_, *longitude_, std::nullopt};
    auto latitude = parseDegrees(*latitude_, 90);
    auto longitude = parseDegrees(*longitude_, 180);
    if (latitude && longitude) done->coordinates = TWCoordinates{*latitude, *longitude};
  }
  std::string suffix = "/" + name;
  if (path_.size() >= suffix.size() && path_.compare(path_.size() - suffix.size(), suffix.size(), suffix) == 0)
    path_.resize(path_.size() - suffix.size());
  return done;
}

void FWGeocodeReader::endDocument() {
  path_.clear();
  path_.shrink_to_fit();
  value_.clear();
  value_.shrink_to_fit();
}
