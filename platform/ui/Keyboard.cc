#include "platform/ui/Keyboard.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Font.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Path.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextField.h"

namespace kestrel::ui {
namespace {

// The rows in units of a letter key's pitch: ten letters across.
constexpr const char* kLetterRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
constexpr const char* kSymbolRows[] = {"1234567890", "-/:;()$&@\"", ".,?!'"};
constexpr double kColumns = 10;
constexpr double kRows = 4;
// The gap between keys, as a share of the key pitch.
constexpr double kGapShare = 6.0 / 32;
constexpr double kRowGapShare = 12.0 / 54;
constexpr double kSideKeyPitches = 1.5;    // shift, delete
constexpr double kBottomKeyPitches = 2.5;  // 123, Done
constexpr double kCornerRadius = 5;
// Letters are drawn at this share of the key's height, names of the other keys smaller.
constexpr double kLetterFontShare = 22.0 / 42;
constexpr double kNameFontShare = 15.0 / 42;

const Color kBackgroundTop = Color::rgba(0.55, 0.57, 0.62);
const Color kBackgroundBottom = Color::rgba(0.35, 0.37, 0.42);
const Color kLetterTop = Color::white(0.99);
const Color kLetterBottom = Color::white(0.87);
const Color kLetterLit = Color::white(0.62);
const Color kSideTop = Color::rgba(0.58, 0.61, 0.67);
const Color kSideBottom = Color::rgba(0.44, 0.47, 0.53);
const Color kSideLit = Color::rgba(0.33, 0.36, 0.41);
const Color kDoneTop = Color::rgba(0.33, 0.56, 0.96);
const Color kDoneBottom = Color::rgba(0.13, 0.37, 0.86);
const Color kKeyShadow = Color::white(0, 0.5);
const Color kLetterInk = Color::blackColor();
const Color kSideInk = Color::whiteColor();

std::string upper(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool isLetter(const std::string& text) { return text.size() == 1 && text[0] >= 'a' && text[0] <= 'z'; }

// An arrow pointing up, hollow or filled, in `box`.
Path shiftArrow(const Rect& box) {
  const double w = box.width(), h = box.height();
  const double x = box.x(), y = box.y();
  Path arrow;
  arrow.moveTo({x + w / 2, y})
      .lineTo({x + w, y + h * 0.55})
      .lineTo({x + w * 0.72, y + h * 0.55})
      .lineTo({x + w * 0.72, y + h})
      .lineTo({x + w * 0.28, y + h})
      .lineTo({x + w * 0.28, y + h * 0.55})
      .lineTo({x, y + h * 0.55})
      .close();
  return arrow;
}

// A tag pointing left with a cross in it.
void drawDeleteMark(GraphicsContext& context, const Rect& box, const Color& ink) {
  const double x = box.x(), y = box.y(), w = box.width(), h = box.height();
  Path tag;
  tag.moveTo({x, y + h / 2})
      .lineTo({x + w * 0.35, y})
      .lineTo({x + w, y})
      .lineTo({x + w, y + h})
      .lineTo({x + w * 0.35, y + h})
      .close();
  context.setFillColor(ink);
  context.fillPath(tag);
  const double cx = x + w * 0.64, cy = y + h / 2, arm = h * 0.22;
  context.setStrokeColor(Color::rgba(0.44, 0.47, 0.53));
  context.setLineWidth(std::max(1.0, h * 0.11));
  context.setLineCap(LineCap::Round);
  context.strokeLine({cx - arm, cy - arm}, {cx + arm, cy + arm});
  context.strokeLine({cx - arm, cy + arm}, {cx + arm, cy - arm});
}

}  // namespace

KeyboardKey::KeyboardKey(const Rect& frame, KeyboardKeyKind kind, std::string text)
    : View(frame), kind_(kind), text_(std::move(text)) {}

Keyboard* KeyboardKey::keyboard() const { return dynamic_cast<Keyboard*>(superview().get()); }

std::string KeyboardKey::name() const {
  const Keyboard* board = keyboard();
  switch (kind_) {
    case KeyboardKeyKind::Character: return board && board->isShifted() ? upper(text_) : text_;
    case KeyboardKeyKind::Shift: return "shift";
    case KeyboardKeyKind::Backspace: return "delete";
    case KeyboardKeyKind::Layer: return board && board->showsSymbols() ? "ABC" : "123";
    case KeyboardKeyKind::Space: return "space";
    case KeyboardKeyKind::Return: return "Done";
  }
  return text_;
}

void KeyboardKey::drawRect(GraphicsContext& context, const Rect& rect) {
  const Keyboard* board = keyboard();
  const Rect plate = bounds().insetBy(0, 0.5);
  const Rect face{plate.x(), plate.y(), plate.width(), plate.height() - 1};
  const bool letterLook = kind_ == KeyboardKeyKind::Character || kind_ == KeyboardKeyKind::Space ||
                          (kind_ == KeyboardKeyKind::Shift && board && board->isShifted());
  const bool enabled = kind_ != KeyboardKeyKind::Return || (board && board->returnEnabled());
  const bool done = kind_ == KeyboardKeyKind::Return && enabled;
  context.setFillColor(kKeyShadow);
  context.fillPath(Path::roundedRect({plate.x(), plate.y() + 1, plate.width(), plate.height() - 1}, kCornerRadius));
  context.saveGState();
  context.clipToPath(Path::roundedRect(face, kCornerRadius));
  if (highlighted_ && enabled) {
    context.setFillColor(letterLook ? kLetterLit : kSideLit);
    context.fillRect(face);
  } else if (done) {
    context.fillRectWithLinearGradient(face, kDoneTop, kDoneBottom);
  } else if (letterLook) {
    context.fillRectWithLinearGradient(face, kLetterTop, kLetterBottom);
  } else {
    context.fillRectWithLinearGradient(face, kSideTop, kSideBottom);
  }
  context.restoreGState();

  const Color ink = letterLook && !(highlighted_ && kind_ == KeyboardKeyKind::Space) ? kLetterInk : kSideInk;
  const double h = face.height();
  switch (kind_) {
    case KeyboardKeyKind::Shift: {
      const double side = h * 0.42;
      context.setFillColor(ink);
      context.fillPath(shiftArrow({face.midX() - side * 0.45, face.midY() - side / 2, side * 0.9, side}));
      return;
    }
    case KeyboardKeyKind::Backspace: {
      const double side = h * 0.38;
      drawDeleteMark(context, {face.midX() - side * 0.75, face.midY() - side / 2, side * 1.5, side}, kSideInk);
      return;
    }
    case KeyboardKeyKind::Space: return;
    default: break;
  }
  const bool character = kind_ == KeyboardKeyKind::Character;
  auto font = character ? Font::systemFontOfSize(std::round(h * kLetterFontShare))
                        : Font::boldSystemFontOfSize(std::round(h * kNameFontShare));
  context.saveGState();
  if (!enabled) context.setAlpha(0.5);
  context.drawText(name(), *font, {face.x(), std::floor(face.midY() - font->leading() / 2), face.width(), font->leading()},
                   {.color = character ? kLetterInk : kSideInk, .alignment = TextAlignment::Center});
  context.restoreGState();
}

void KeyboardKey::touchesBegan(const std::vector<Touch>&) {
  highlighted_ = true;
  setNeedsDisplay();
}

void KeyboardKey::touchesMoved(const std::vector<Touch>& touches) {
  const bool inside = !touches.empty() && pointInside(touches.front().location);
  if (inside != highlighted_) {
    highlighted_ = inside;
    setNeedsDisplay();
  }
}

void KeyboardKey::touchesEnded(const std::vector<Touch>& touches) {
  const bool inside = !touches.empty() && pointInside(touches.front().location);
  highlighted_ = false;
  setNeedsDisplay();
  auto keep = weak_from_this().lock();
  if (Keyboard* board = keyboard(); inside && board) board->press(*this);
}

void KeyboardKey::touchesCancelled(const std::vector<Touch>&) {
  highlighted_ = false;
  setNeedsDisplay();
}

double Keyboard::heightOnScreen(Size screen, bool tablet) {
  const bool landscape = screen.width > screen.height;
  if (tablet) return landscape ? kTabletLandscapeHeight : kTabletPortraitHeight;
  return landscape ? kPhoneLandscapeHeight : kPhonePortraitHeight;
}

Rect Keyboard::frameAlongBottomOf(const Rect& screen, bool tablet) {
  const double height = std::min(screen.height(), heightOnScreen(screen.size, tablet));
  return {screen.x(), screen.maxY() - height, screen.width(), height};
}

Keyboard::Keyboard(const Rect& frame, std::weak_ptr<TextField> field) : View(frame), field_(std::move(field)) {
  followField();
}

bool Keyboard::returnEnabled() const {
  auto shown = field();
  return shown && (!shown->enablesReturnKeyAutomatically() || !shown->text().empty());
}

void Keyboard::followField() {
  auto shown = field();
  const bool wasShifted = shifted_;
  shifted_ = shown && shown->autocapitalizes() && shown->text().empty() && !symbols_;
  if (wasShifted != shifted_) setNeedsDisplayOfKeys();
}

bool Keyboard::type(const std::string& text) {
  auto shown = field();
  if (!shown || !shown->insertText(text)) return false;
  followField();
  return true;
}

bool Keyboard::deleteBackward() {
  auto shown = field();
  if (!shown || !shown->deleteBackward()) return false;
  followField();
  return true;
}

bool Keyboard::pressReturn() {
  auto shown = field();
  return shown && shown->pressReturn();
}

void Keyboard::toggleShift() {
  shifted_ = !shifted_;
  setNeedsDisplayOfKeys();
}

void Keyboard::toggleSymbols() {
  symbols_ = !symbols_;
  shifted_ = false;
  // The keys change at the next layout, not under the finger that pressed this one.
  keysBuilt_ = false;
  setNeedsLayout();
  setNeedsDisplay();
}

bool Keyboard::press(const KeyboardKey& key) {
  switch (key.kind()) {
    case KeyboardKeyKind::Character:
      return type(shifted_ && isLetter(key.text()) ? upper(key.text()) : key.text());
    case KeyboardKeyKind::Shift: toggleShift(); return false;
    case KeyboardKeyKind::Backspace: return deleteBackward();
    case KeyboardKeyKind::Layer: toggleSymbols(); return false;
    case KeyboardKeyKind::Space: return type(" ");
    case KeyboardKeyKind::Return: return pressReturn();
  }
  return false;
}

void Keyboard::setNeedsDisplayOfKeys() {
  setNeedsDisplay();
  for (const auto& key : subviews()) key->setNeedsDisplay();
}

void Keyboard::layoutSubviews() {
  View::layoutSubviews();
  if (!keysBuilt_ || builtFor_ != bounds().size) buildKeys();
}

void Keyboard::buildKeys() {
  for (const auto& key : std::vector<std::shared_ptr<View>>(subviews())) key->removeFromSuperview();
  keysBuilt_ = true;
  builtFor_ = bounds().size;
  const double pitch = bounds().width() / kColumns;
  const double rowPitch = bounds().height() / kRows;
  const double gap = std::round(pitch * kGapShare);
  const double keyHeight = std::round(rowPitch * (1 - kRowGapShare));
  auto top = [&](int row) { return std::round(row * rowPitch + (rowPitch - keyHeight) / 2); };
  auto add = [&](double x, int row, double pitches, KeyboardKeyKind kind, std::string text = {}) {
    const double left = std::round(x + gap / 2);
    const double right = std::round(x + pitches * pitch - gap / 2);
    addSubview(std::make_shared<KeyboardKey>(Rect{left, top(row), right - left, keyHeight}, kind, std::move(text)));
  };
  const auto& rows = symbols_ ? kSymbolRows : kLetterRows;
  for (int row = 0; row < 3; ++row) {
    const std::string keys = rows[row];
    const double width = keys.size() * pitch;
    const double start = row == 2 && !symbols_ ? kSideKeyPitches * pitch : (bounds().width() - width) / 2;
    for (size_t i = 0; i < keys.size(); ++i)
      add(start + i * pitch, row, 1, KeyboardKeyKind::Character, std::string(1, keys[i]));
  }
  if (!symbols_) add(0, 2, kSideKeyPitches, KeyboardKeyKind::Shift);
  add(bounds().width() - kSideKeyPitches * pitch, 2, kSideKeyPitches, KeyboardKeyKind::Backspace);
  add(0, 3, kBottomKeyPitches, KeyboardKeyKind::Layer);
  add(kBottomKeyPitches * pitch, 3, kColumns - 2 * kBottomKeyPitches, KeyboardKeyKind::Space);
  add(bounds().width() - kBottomKeyPitches * pitch, 3, kBottomKeyPitches, KeyboardKeyKind::Return);
}

void Keyboard::drawRect(GraphicsContext& context, const Rect& rect) {
  context.fillRectWithLinearGradient(bounds(), kBackgroundTop, kBackgroundBottom);
  context.setFillColor(Color::white(0.2));
  context.fillRect({0, 0, bounds().width(), 1});
}

}  // namespace kestrel::ui
