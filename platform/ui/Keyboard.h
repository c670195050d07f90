// Keyboard: the host's on-screen keyboard, drawn along the bottom of the screen while a text
// field has it (KSPlugin::showKeyboard), as the phone and tablet keyboards stand there.
//
// Its keys are subviews (KeyboardKey), so a finger finds them by hitTest and a key lights
// while touched and acts when the finger lifts on it. Letters, space, Backspace and Return
// type into the field through the field's own keyboard input (insertText, deleteBackward,
// pressReturn), so the field's delegate hears them as it hears every other key press, and
// what the field refuses stays refused. Shift capitalises the next letter; it comes on by
// itself while a field that capitalises is empty. The 123 key shows digits and
// punctuation, ABC the letters again. Return draws as Done, faded while the field needs
// text it does not hold yet.
//
// The keyboard holds its field weakly: once the field is gone the keys do nothing.
// Main thread only, like the views.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace kestrel::ui {

class TextField;

enum class KeyboardKeyKind { Character, Shift, Backspace, Layer, Space, Return };

class KeyboardKey : public View {
 public:
  KeyboardKey(const Rect& frame, KeyboardKeyKind kind, std::string text);

  KeyboardKeyKind kind() const { return kind_; }
  // What a character key types (lower case; shift makes it upper case).
  const std::string& text() const { return text_; }
  // The key's name for a reader: the character as it would type now, or "shift", "delete",
  // "123" / "ABC", "space", "Done".
  std::string name() const;
  bool isHighlighted() const { return highlighted_; }

  void drawRect(GraphicsContext& context, const Rect& rect) override;
  void touchesBegan(const std::vector<Touch>& touches) override;
  void touchesMoved(const std::vector<Touch>& touches) override;
  void touchesEnded(const std::vector<Touch>& touches) override;
  void touchesCancelled(const std::vector<Touch>& touches) override;

 private:
  class Keyboard* keyboard() const;

  KeyboardKeyKind kind_;
  std::string text_;
  bool highlighted_ = false;
};

class Keyboard : public View {
 public:
  // Points the keyboard takes at the bottom of the screen.
  static constexpr double kPhonePortraitHeight = 216;
  static constexpr double kPhoneLandscapeHeight = 162;
  static constexpr double kTabletPortraitHeight = 264;
  static constexpr double kTabletLandscapeHeight = 352;
  static double heightOnScreen(Size screen, bool tablet);
  // The keyboard's place along the bottom of a screen (or page) of these bounds.
  static Rect frameAlongBottomOf(const Rect& screen, bool tablet);

  Keyboard(const Rect& frame, std::weak_ptr<TextField> field);

  std::shared_ptr<TextField> field() const { return field_.lock(); }
  bool isShifted() const { return shifted_; }
  bool showsSymbols() const { return symbols_; }
  // Whether Return would act now (the field takes Return without text, or holds some).
  bool returnEnabled() const;

  // What each key does when a finger lifts on it; answers whether the field changed (or
  // took Return).
  bool type(const std::string& text);
  bool deleteBackward();
  bool pressReturn();
  void toggleShift();
  void toggleSymbols();
  bool press(const KeyboardKey& key);

  void layoutSubviews() override;
  void drawRect(GraphicsContext& context, const Rect& rect) override;

 private:
  void buildKeys();
  void followField();
  void setNeedsDisplayOfKeys();

  std::weak_ptr<TextField> field_;
  bool shifted_ = false;
  bool symbols_ = false;
  bool keysBuilt_ = false;
  Size builtFor_;
};

}  // namespace kestrel::ui
