// Scenario conditions: what each written form parses to, and the errors
// that stop a script before it runs.
#include <gtest/gtest.h>

#include "app/lib/condition.h"

namespace {

using app::CompareOp;
using app::Condition;
using app::parseCondition;
using K = Condition::Kind;

// One row of the table below. Rows are filled by position and five of the fields are plain texts,
// so swapping two of those fields here would still compile and quietly check the wrong parts.
struct Parsed {
  const char* text;
  K kind;
  const char* subject;
  // Empty when the text names a property of the object itself. The short spellings map to full
  // names: "collider" is expected back as "BoxCollider" and "image" as "Image".
  const char* component;
  // May itself hold a dot: "ball.position.y<0" gives property "position.y" and no component, while
  // "ball.Image.fillAmount > 0.5" splits into component "Image" and property "fillAmount".
  const char* property;
  CompareOp op;
  // The right-hand side as text, without its quotes and with list spacing closed up: "MAINMENU,
  // RECEPTIONView" becomes "MAINMENU,RECEPTIONView". A bare condition such as "remote showAds" is
  // filled in as == "true".
  const char* expected;
  // Kept apart from the comparison: "not ball.visible" still expects Eq and "true", with only this
  // flag set, rather than turning into == "false".
  bool negated;
};

TEST(ConditionParser, WrittenFormsParse) {
  const Parsed cases[] = {
      {"view == CatView", K::View, "", "", "", CompareOp::Eq, "CatView", false},
      {"view != \"\"", K::View, "", "", "", CompareOp::Ne, "", false},
      {"stack == MAINMENU, RECEPTIONView", K::Stack, "", "", "", CompareOp::Eq, "MAINMENU,RECEPTIONView", false},
      {"time >= 2.5", K::Time, "", "", "", CompareOp::Ge, "2.5", false},
      {"pref AnimalSelected == 1", K::Pref, "AnimalSelected", "", "", CompareOp::Eq, "1", false},
      {"pref Name == \"Miss Kitty\"", K::Pref, "Name", "", "", CompareOp::Eq, "Miss Kitty", false},
      {"remote showAds == true", K::Remote, "showAds", "", "", CompareOp::Eq, "true", false},
      {"remote showAds", K::Remote, "showAds", "", "", CompareOp::Eq, "true", false},
      {"game currentItem == X", K::Game, "currentItem", "", "", CompareOp::Eq, "X", false},
      {"game contact ~= 10 20", K::Game, "contact", "", "", CompareOp::Near, "10 20", false},
      {"ball.visible", K::Object, "ball", "", "visible", CompareOp::Eq, "true", false},
      {"not ball.visible", K::Object, "ball", "", "visible", CompareOp::Eq, "true", true},
      {"ball.on == false", K::Object, "ball", "", "on", CompareOp::Eq, "false", false},
      {"Box/Lid.position ~= 1 2 0", K::Object, "Box/Lid", "", "position", CompareOp::Near, "1 2 0", false},
      {"ball.position.y<0", K::Object, "ball", "", "position.y", CompareOp::Lt, "0", false},
      {"ball.scale ~= 1 1 0", K::Object, "ball", "", "scale", CompareOp::Near, "1 1 0", false},
      {"ball.rotation > -45", K::Object, "ball", "", "rotation", CompareOp::Gt, "-45", false},
      {"ball.alpha <= 0.5", K::Object, "ball", "", "alpha", CompareOp::Le, "0.5", false},
      {"card.text == \"Dr. Paw # 1\"", K::Object, "card", "", "text", CompareOp::Eq, "Dr. Paw # 1", false},
      {"ratTrap.ApplicatorListener.enabled", K::Object, "ratTrap", "ApplicatorListener", "enabled", CompareOp::Eq, "true", false},
      {"ratTrap.collider.enabled == false", K::Object, "ratTrap", "BoxCollider", "enabled", CompareOp::Eq, "false", false},
      {"ball.image.enabled", K::Object, "ball", "Image", "enabled", CompareOp::Eq, "true", false},
      {"ball.Image.fillAmount > 0.5", K::Object, "ball", "Image", "fillAmount", CompareOp::Gt, "0.5", false},
      {"\"Main Camera.2\".visible", K::Object, "Main Camera.2", "", "visible", CompareOp::Eq, "true", false},
      {"played bubbles", K::Played, "bubbles", "", "", CompareOp::Eq, "", false},
      {"not played bubbles", K::Played, "bubbles", "", "", CompareOp::Eq, "", true},
      {"loop rubbingLoop on", K::Loop, "rubbingLoop", "", "", CompareOp::Eq, "on", false},
      {"particle star", K::Particle, "star", "", "", CompareOp::Eq, "", false},
      {"log contains \"GameManager >> \"", K::LogContains, "GameManager >> ", "", "", CompareOp::Eq, "", false},
      {"opened \"https://example.org/a b\"", K::Opened, "https://example.org/a b", "", "", CompareOp::Eq, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Condition p;
    // A throw here ends the whole test, so the rows after a refused one are not checked; the trace
    // above tells which row it was.
    ASSERT_NO_THROW(p = parseCondition(c.text));
    EXPECT_EQ(p.kind, c.kind);
    EXPECT_EQ(p.subject, c.subject);
    EXPECT_EQ(p.component, c.component);
    EXPECT_EQ(p.property, c.property);
    EXPECT_EQ(p.negated, c.negated);
    // These four kinds are written without an operator or value, so the Eq and "" in their rows
    // only fill the columns and are not compared. Loop stays in, because its on or off is carried
    // in expected.
    if (c.kind != K::Played && c.kind != K::Particle && c.kind != K::LogContains && c.kind != K::Opened) {
      EXPECT_EQ(p.op, c.op);
      EXPECT_EQ(p.expected, c.expected);
    }
  }
}

TEST(ConditionParser, ToleranceAndNumbers) {
  auto c = parseCondition("ball.scale ~= 1 1 0 tol 0.25");
  // Exact comparison is fine here: 1, 1 and 0 have no rounding as doubles. The 0.25 after tol must
  // not turn up as a fourth number.
  EXPECT_EQ(c.numbers, (std::vector<double>{1, 1, 0}));
  EXPECT_DOUBLE_EQ(c.tolerance, 0.25);
  // With no tol written, the tolerance falls back to 0.01.
  EXPECT_DOUBLE_EQ(parseCondition("ball.alpha ~= 0.5").tolerance, 0.01);
}

TEST(ConditionParser, MalformedConditionsSayWhatIsWrong) {
  struct Bad {
    const char* text;
    // Only a part of the message, looked up with find, so the wording around it may change without
    // breaking the row.
    const char* error;
  };
  const Bad cases[] = {
      {"", "missing condition"},
      {"frobnicate", "unknown condition 'frobnicate'"},
      {"view", "view needs an operator and a value"},
      {"view < CatView", "view is a text: compare it with == or !="},
      {"view = CatView", "expected an operator"},
      {"time == soon", "time is a number, not 'soon'"},
      {"ball.visible < 1", "ball.visible is true or false: compare it with == or !="},
      {"ball.visible == yes", "ball.visible is true or false, not 'yes'"},
      {"ball.position ~= 1", "give 2 or 3 numbers"},
      {"ball.position > 1 2", "ball.position is a vector: compare it with ==, != or ~="},
      {"ball.colour == red", "unknown property 'colour'"},
      {"ball.a.b.c == 1", "too many parts"},
      {"ball. == 1", "missing property name"},
      {".visible", "missing object name"},
      {"ball.alpha ~= 0.5 tol -1", "expected a tolerance"},
      {"pref == 1", "pref needs a key"},
      {"pref Level > high", "> needs a number, not 'high'"},
      {"remote showAds == maybe", "not 'maybe'"},
      {"played", "played needs a cue name"},
      {"played a b", "unexpected 'b' after played a"},
      {"loop rubbingLoop", "expected: loop SOURCE on|off"},
      {"loop rubbingLoop up", "expected: loop SOURCE on|off"},
      {"log has \"x\"", "expected: log contains"},
      {"log contains \"open", "a quoted text is not closed"},
      {"opened", "opened needs an address"},
      {"drawn", "drawn needs an object"},
      {"drawn a b", "unexpected 'b' after drawn a"},
      {"not not ball.visible", "'not not' is not allowed"},
  };
  for (const auto& c : cases) {
    try {
      parseCondition(c.text);
      // Does not stop the loop, so one run lists every malformed text that was wrongly accepted.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const app::ConditionError& e) {
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << c.text << " -> " << e.what();
    }
  }
  // A line of many "not"s is refused without recursing through them.
  std::string nots;
  // 200000 times four characters puts 800,000 characters in front of the object. One call per
  // "not" could exhaust the stack, which would kill the test program instead of failing a check.
  for (int i = 0; i < 200000; ++i) nots += "not ";
  // Checks just the type of the error; its wording is covered by the "not not ball.visible" row
  // above.
  EXPECT_THROW(parseCondition(nots + "ball.visible"), app::ConditionError);
}

}  // namespace
