// The controller as the PC's keyboard, as a table: what each button, each
// d-pad hold and each stick position presses.

#include "platform/input/controller_map.h"

#include <SDL_gamecontroller.h>
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>

namespace orvane {
namespace {

std::string key_name(std::optional<PcKey> key) {
  if (!key) return "nothing";
  if (key->code != 0)
    return std::string(1, static_cast<char>(key->code)) + "/" + std::to_string(key->scan);
  return "<" + std::to_string(key->scan) + ">";
}

TEST(ControllerMap, ButtonsAnswerThePrompts) {
  const struct {
    SDL_GameControllerButton button;
    const char* key;
  } kCases[] = {
      {SDL_CONTROLLER_BUTTON_A, "Y/21"},       // yes: a new run, delete a name
      {SDL_CONTROLLER_BUTTON_B, "N/49"},       // no
      {SDL_CONTROLLER_BUTTON_BACK, "\x1b/1"},  // Esc: abandon the run
      {SDL_CONTROLLER_BUTTON_START, "\x1b/1"},
      {SDL_CONTROLLER_BUTTON_X, "\r/28"},  // Enter: ends the name prompt
      {SDL_CONTROLLER_BUTTON_Y, "<76>"},   // press any key: the keypad's 5
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, "<76>"},
      {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, "<76>"},
      {SDL_CONTROLLER_BUTTON_LEFTSTICK, "<76>"},
      {SDL_CONTROLLER_BUTTON_RIGHTSTICK, "<76>"},
      {SDL_CONTROLLER_BUTTON_MISC1, "<76>"},
      {SDL_CONTROLLER_BUTTON_PADDLE1, "<76>"},
      {SDL_CONTROLLER_BUTTON_TOUCHPAD, "<76>"},
      {SDL_CONTROLLER_BUTTON_GUIDE, "nothing"},    // the desktop's
      {SDL_CONTROLLER_BUTTON_DPAD_UP, "nothing"},  // steers instead
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, "nothing"},
      {SDL_CONTROLLER_BUTTON_INVALID, "nothing"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(key_name(button_key(c.button)), c.key)
        << SDL_GameControllerGetStringForButton(c.button);
  }
}

TEST(ControllerMap, TheBrowsersStandardLayoutIsTheControllersButtons) {
  // The Gamepad API's standard button indices, in their order.
  const SDL_GameControllerButton standard[] = {
      SDL_CONTROLLER_BUTTON_A,
      SDL_CONTROLLER_BUTTON_B,
      SDL_CONTROLLER_BUTTON_X,
      SDL_CONTROLLER_BUTTON_Y,
      SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
      SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
      SDL_CONTROLLER_BUTTON_INVALID,
      SDL_CONTROLLER_BUTTON_INVALID,  // the triggers: axes
      SDL_CONTROLLER_BUTTON_BACK,
      SDL_CONTROLLER_BUTTON_START,
      SDL_CONTROLLER_BUTTON_LEFTSTICK,
      SDL_CONTROLLER_BUTTON_RIGHTSTICK,
      SDL_CONTROLLER_BUTTON_DPAD_UP,
      SDL_CONTROLLER_BUTTON_DPAD_DOWN,
      SDL_CONTROLLER_BUTTON_DPAD_LEFT,
      SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
      SDL_CONTROLLER_BUTTON_GUIDE,
      SDL_CONTROLLER_BUTTON_TOUCHPAD,
      SDL_CONTROLLER_BUTTON_MISC1,
      SDL_CONTROLLER_BUTTON_MISC1,  // further buttons
  };
  for (int index = 0; index < static_cast<int>(std::size(standard)); ++index) {
    EXPECT_EQ(standard_gamepad_button(index), standard[index]) << index;
  }
  EXPECT_EQ(standard_gamepad_button(-1), SDL_CONTROLLER_BUTTON_INVALID);
  // So a trigger presses nothing, as it does in the window.
  EXPECT_FALSE(button_key(standard_gamepad_button(6)));
}

TEST(ControllerMap, TheBrowsersAxesAreTheControllersRange) {
  const struct {
    double value;
    int16_t axis;
  } kCases[] = {
      {0.0, 0},     {1.0, 32767},   {-1.0, -32768}, {1.5, 32767}, {-7.0, -32768},
      {0.5, 16384}, {-0.5, -16384}, {0.2441, 7998}, {0.25, 8192}, {-0.0000152, 0},
  };
  for (const auto& c : kCases) EXPECT_EQ(standard_gamepad_axis(c.value), c.axis) << c.value;
  EXPECT_EQ(standard_gamepad_axis(std::nan("")), 0);
}

TEST(ControllerMap, TheDPadSteersAsTheKeypadsCursorKeys) {
  const struct {
    bool up, down, left, right;
    const char* key;
  } kCases[] = {
      {false, false, false, true, "<77>"},  // Right
      {true, false, false, true, "<73>"},   // PgUp: up and right
      {true, false, false, false, "<72>"},  // Up
      {true, false, true, false, "<71>"},   // Home: up and left
      {false, false, true, false, "<75>"},  // Left
      {false, true, true, false, "<79>"},   // End: down and left
      {false, true, false, false, "<80>"},  // Down
      {false, true, false, true, "<81>"},   // PgDn: down and right
      {false, false, false, false, "nothing"},
      {true, true, false, false, "nothing"},  // both ways cancel
      {true, true, false, true, "<77>"},
      {true, false, true, true, "<72>"},
  };
  for (const auto& c : kCases) {
    const int direction = pad_direction(c.up, c.down, c.left, c.right);
    const std::optional<PcKey> key =
        direction == 0 ? std::nullopt : std::optional<PcKey>(direction_key(direction));
    EXPECT_EQ(key_name(key), c.key) << c.up << c.down << c.left << c.right;
  }
}

TEST(ControllerMap, TheStickSteersToTheNearestOfEightBeyondItsDeadZone) {
  const struct {
    int x, y;  // SDL's y grows downwards
    int direction;
  } kCases[] = {
      {0, 0, 0},          {7000, 0, 0},        // inside the dead zone
      {5000, -5000, 0},                        // 7071 from the centre: still inside
      {6000, -6000, 2},                        // 8485: up and right
      {32767, 0, 1},      {32767, -13000, 1},  // 21.6 degrees up: still right
      {32767, -14000, 2},                      // 23.1 degrees: up and right
      {0, -32768, 3},     {-20000, -20000, 4}, {-32768, 0, 5},    {-20000, 20000, 6},
      {0, 32767, 7},      {20000, 20000, 8},   {13000, 32767, 7},  // 21.6 degrees off down: down
      {14000, 32767, 8},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(stick_direction(c.x, c.y), c.direction) << c.x << "," << c.y;
  }
}

TEST(ControllerMap, TheDPadWinsOverTheStickWhileItIsHeld) {
  PadSteering pad;
  pad.axis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
  EXPECT_EQ(pad.direction(), 5);
  pad.button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
  EXPECT_EQ(pad.direction(), 7);
  pad.button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
  EXPECT_EQ(pad.direction(), 8);
  pad.button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false);
  pad.button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);
  EXPECT_EQ(pad.direction(), 5);                // the stick again
  pad.axis(SDL_CONTROLLER_AXIS_RIGHTX, 32767);  // the right stick steers nothing
  pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 100);
  EXPECT_EQ(pad.direction(), 0);
}

}  // namespace
}  // namespace orvane
