// The host's on-screen keyboard: where its keys are, and what tapping them does to the field.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Keyboard.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TextField.h"

namespace kestrel::ui {
namespace {

class RecordingDelegate : public TextFieldDelegate {
 public:
  bool textFieldShouldReturn(TextField&) override {
    ++returns;
    return true;
  }
  bool keyboardInputShouldDelete(TextField&) override {
    ++deletesAsked;
    return allowDelete;
  }
  bool keyboardInput(TextField&, const std::string& text, bool) override {
    inserts.push_back(text);
    return allowInsert;
  }
  int returns = 0;
  int deletesAsked = 0;
  bool allowDelete = true;
  bool allowInsert = true;
  std::vector<std::string> inserts;
};

struct Fixture {
  explicit Fixture(bool autocapitalizes = false, Size screen = {320, 480}, bool tablet = false) {
    field = std::make_shared<TextField>(Rect{20, 100, 280, 30});
    field->setDelegate(&delegate);
    field->setAutocapitalizes(autocapitalizes);
    field->setEnablesReturnKeyAutomatically(true);
    keyboard = std::make_shared<Keyboard>(Keyboard::frameAlongBottomOf({{}, screen}, tablet), field);
    keyboard->layoutIfNeeded();
  }

  std::shared_ptr<KeyboardKey> key(const std::string& name) {
    keyboard->layoutIfNeeded();
    for (const auto& view : keyboard->subviews())
      if (auto k = std::dynamic_pointer_cast<KeyboardKey>(view); k && k->name() == name) return k;
    return nullptr;
  }

  // A finger on the key's centre, found by hitTest as a touch on the screen would be.
  void tap(const std::string& name) {
    auto wanted = key(name);
    ASSERT_TRUE(wanted) << "no key '" << name << "'";
    const Rect frame = wanted->frame();
    auto hit = keyboard->hitTest({frame.midX(), frame.midY()});
    ASSERT_EQ(hit, wanted) << name;
    std::vector<Touch> touches{{{frame.width() / 2, frame.height() / 2}, 1}};
    hit->touchesBegan(touches);
    EXPECT_TRUE(std::static_pointer_cast<KeyboardKey>(hit)->isHighlighted());
    hit->touchesEnded(touches);
  }

  RecordingDelegate delegate;
  std::shared_ptr<TextField> field;
  std::shared_ptr<Keyboard> keyboard;
};

TEST(KeyboardTest, KeysStandInsideTheKeyboardWithoutOverlapOnEveryScreen) {
  struct Case {
    Size screen;
    bool tablet;
  };
  for (const Case& c : {Case{{320, 480}, false}, Case{{480, 320}, false}, Case{{768, 1024}, true},
                        Case{{1024, 768}, true}}) {
    Fixture f(false, c.screen, c.tablet);
    const Rect frame = f.keyboard->frame();
    EXPECT_EQ(frame.maxY(), c.screen.height);
    EXPECT_EQ(frame.width(), c.screen.width);
    const auto& keys = f.keyboard->subviews();
    ASSERT_EQ(keys.size(), 26u + 5u) << c.screen.width;
    for (size_t i = 0; i < keys.size(); ++i) {
      const Rect a = keys[i]->frame();
      EXPECT_TRUE(f.keyboard->bounds().contains({a.x(), a.y()}) && a.maxX() <= frame.width() && a.maxY() <= frame.height())
          << "key " << i << " leaves the keyboard at width " << c.screen.width;
      for (size_t j = i + 1; j < keys.size(); ++j) {
        const Rect overlap = a.intersection(keys[j]->frame());
        EXPECT_FALSE(overlap.width() > 0 && overlap.height() > 0) << i << " and " << j << " overlap";
      }
    }
  }
}

TEST(KeyboardTest, TappedKeysTypeThroughTheFieldsDelegate) {
  Fixture f;
  for (const char* name : {"d", "e", "n", "t", "space", "x"}) f.tap(name);
  EXPECT_EQ(f.field->text(), "dent x");
  EXPECT_EQ(f.delegate.inserts, (std::vector<std::string>{"d", "e", "n", "t", " ", "x"}));
  f.tap("delete");
  f.tap("delete");
  EXPECT_EQ(f.field->text(), "dent");
  EXPECT_EQ(f.delegate.deletesAsked, 2);

  // What the delegate refuses stays out, and a refused deletion deletes nothing.
  f.delegate.allowInsert = false;
  f.tap("s");
  f.delegate.allowDelete = false;
  f.tap("delete");
  EXPECT_EQ(f.field->text(), "dent");
}

TEST(KeyboardTest, ShiftCapitalisesOneLetterAndComesOnByItselfInAnEmptyCapitalisingField) {
  Fixture f(/*autocapitalizes=*/true);
  EXPECT_TRUE(f.keyboard->isShifted());
  EXPECT_TRUE(f.key("H")) << "the letters show as capitals while shifted";
  f.tap("H");
  EXPECT_FALSE(f.keyboard->isShifted());
  f.tap("i");
  f.tap("shift");
  f.tap("M");
  f.tap("o");
  EXPECT_EQ(f.field->text(), "HiMo");
  f.tap("delete");
  f.tap("delete");
  f.tap("delete");
  f.tap("delete");
  EXPECT_TRUE(f.keyboard->isShifted()) << "an emptied field capitalises again";

  Fixture plain;
  EXPECT_FALSE(plain.keyboard->isShifted());
}

TEST(KeyboardTest, ReturnActsOnlyWhenTheFieldHoldsTheTextItNeeds) {
  Fixture f;
  EXPECT_FALSE(f.keyboard->returnEnabled());
  f.tap("Done");
  EXPECT_EQ(f.delegate.returns, 0);
  f.tap("a");
  EXPECT_TRUE(f.keyboard->returnEnabled());
  f.tap("Done");
  EXPECT_EQ(f.delegate.returns, 1);
}

TEST(KeyboardTest, TheNumberKeysReplaceTheLettersAndBack) {
  Fixture f;
  f.tap("123");
  EXPECT_FALSE(f.key("q"));
  f.tap("1");
  f.tap("?");
  f.tap("ABC");
  f.tap("q");
  EXPECT_EQ(f.field->text(), "1?q");
}

TEST(KeyboardTest, AKeyboardWhoseFieldIsGoneTypesNothingAndStillDraws) {
  Fixture f;
  f.tap("a");
  f.field.reset();
  f.tap("b");
  f.tap("Done");
  EXPECT_EQ(f.delegate.inserts, (std::vector<std::string>{"a"}));
  EXPECT_FALSE(renderViewToImage(*f.keyboard, 2).isEmpty());
}

TEST(KeyboardTest, ALitKeyDrawsDifferentlyAndASlideOffItTypesNothing) {
  Fixture f;
  auto key = f.key("g");
  ASSERT_TRUE(key);
  const Bitmap before = renderViewToImage(*f.keyboard, 1);
  const Point centre{key->bounds().midX(), key->bounds().midY()};
  key->touchesBegan({{centre, 1}});
  EXPECT_GT(compareBitmaps(renderViewToImage(*f.keyboard, 1), before).differingPixels, 0);
  key->touchesMoved({{{centre.x, -80}, 1}});
  key->touchesEnded({{{centre.x, -80}, 1}});
  EXPECT_TRUE(f.field->text().empty());
  EXPECT_EQ(compareBitmaps(renderViewToImage(*f.keyboard, 1), before).differingPixels, 0);
}

}  // namespace
}  // namespace kestrel::ui
