// The window device on SDL's offscreen video driver: a real SDL window with
// real pixels, no desktop needed. Keys are SDL events the test posts.

#include "platform/devices/window/window_device.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <png.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/pc/display.h"
#include "platform/pc/ending.h"
#include "platform/pc/files.h"
#include "platform/platform.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using orvane::testing::read_file;
using orvane::testing::TempDir;
using orvane::testing::write_file;

class OffscreenWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // SDL reads this variable when its video part starts, so it has to be set before the device is
    // opened.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    device_ = open_window_device();
    if (!device_) GTEST_SKIP() << "no SDL offscreen video here";
    window_ = static_cast<WindowDevice*>(device_.get());
    pc_ = std::make_unique<Platform>(*device_);
  }
  void TearDown() override {
    // The platform was built on a reference to the device, so it has to go first. After a skipped
    // SetUp both pointers are null and the resets do nothing.
    pc_.reset();
    device_.reset();
  }

  Platform& pc() { return *pc_; }

  // A whole-screen filled box in the colour, in mode `mode`.
  void fill_screen(int16_t colour) {
    // With a world window of 0 to 1 the same box covers the screen in every mode. The setting
    // stays in force after the call, so a later point at 0.5, 0.5 lands mid-screen.
    set_world_window(pc(), 0, 0, 1, 1);
    draw_line(pc(), 0, 0, 1, 1, colour, LineKind::filled_box);
  }

  // Lets the device present what is due: a present waits for the display's
  // next refresh when the last one was moments ago.
  void settle() {
    // The loop is needed because a single wait may return before the time is up.
    const double until = device_time(pc()) + 0.03;
    while (device_time(pc()) < until) wait_for_tick(pc(), until);
  }

  uint32_t window_pixel(int x, int y) {
    // The surface is fetched anew on each call, because SDL invalidates the old one when the
    // window is resized. Rows are found by the pitch in bytes, which may exceed the width times
    // four; pixels are taken to be 32 bits wide.
    SDL_Surface* s = SDL_GetWindowSurface(window_->window());
    const auto* row = static_cast<const uint8_t*>(s->pixels) + static_cast<size_t>(y * s->pitch);
    return reinterpret_cast<const uint32_t*>(row)[x];
  }
  void set_window_pixel(int x, int y, uint32_t value) {
    SDL_Surface* s = SDL_GetWindowSurface(window_->window());
    auto* row = static_cast<uint8_t*>(s->pixels) + static_cast<size_t>(y * s->pitch);
    reinterpret_cast<uint32_t*>(row)[x] = value;
  }
  // Colours go through the surface's own format, so comparisons with window_pixel hold whatever
  // the channel order is.
  uint32_t mapped(Rgb c) {
    return SDL_MapRGB(SDL_GetWindowSurface(window_->window())->format, c.r, c.g, c.b);
  }

  // SDL copies the event into its queue, so the local may go out of scope. Nothing is delivered
  // until the device next collects or waits. Modifiers travel in the event itself; no modifier key
  // has to be posted first.
  static void post_key(SDL_Scancode scancode, SDL_Keycode keycode, uint16_t mod = 0,
                       bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = keycode;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
  }
  static void post_key_up(SDL_Scancode scancode, SDL_Keycode keycode) {
    SDL_Event e{};
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = keycode;
    SDL_PushEvent(&e);
  }
  // The text is UTF-8, and the event's fixed buffer cuts off anything that does not fit.
  static void post_text(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, text, sizeof e.text.text);
    SDL_PushEvent(&e);
  }

  // Empties the queue as it reads, so a second call shows only what came since. A key with a
  // character code appears as that character, one without as its scan code in brackets: Up is
  // <72>.
  std::string keys_waiting() {
    std::string keys;
    while (!pc().keys.empty()) {
      const PcKey k = pc().keys.pop();
      keys +=
          k.code ? std::string(1, static_cast<char>(k.code)) : "<" + std::to_string(k.scan) + ">";
    }
    return keys;
  }

  std::unique_ptr<Device> device_;
  // The same object as device_, owned there. It gives the tests the members that only WindowDevice
  // has, and must not be used after device_ is reset.
  WindowDevice* window_ = nullptr;
  std::unique_ptr<Platform> pc_;
};

// ---- The window --------------------------------------------------------------------

TEST_F(OffscreenWindow, AppearsWithTheFirstGraphicsPictureTitledOrvane) {
  present_picture(pc());
  EXPECT_FALSE(window_->shown());  // text mode at start: the program may yet end
  ASSERT_EQ(set_display_mode(pc(), 9), 0);
  present_picture(pc());
  ASSERT_TRUE(window_->shown());
  EXPECT_STREQ(SDL_GetWindowTitle(window_->window()), "Orvane");
  EXPECT_TRUE(SDL_GetWindowFlags(window_->window()) & SDL_WINDOW_SHOWN);
  EXPECT_TRUE(SDL_GetWindowFlags(window_->window()) & SDL_WINDOW_RESIZABLE);

  int w = 0, h = 0;
  SDL_GetWindowSize(window_->window(), &w, &h);
  SDL_Rect usable;
  ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
  EXPECT_NEAR(w * 3, h * 4, 4);
  // The window takes 85 percent of the usable desktop in whichever direction is tighter; the other
  // follows from the 4:3 shape, so only the larger of the two fractions is checked.
  EXPECT_NEAR(std::max(w / double(usable.w), h / double(usable.h)), 0.85, 0.01);
}

TEST_F(OffscreenWindow, AWaitForAKeyShowsTheWindowEvenInTextMode) {
  // The key is queued before the wait begins, because the wait runs on this same thread and
  // nothing could post one later.
  post_key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
  wait_for_input(pc(), WaitKind::key, -1);
  EXPECT_TRUE(window_->shown());
  EXPECT_EQ(keys_waiting(), "\x1B");
}

TEST_F(OffscreenWindow, ShowsThePictureIn4To3WithBlackBars) {
  set_display_mode(pc(), 1);
  fill_screen(2);  // magenta
  present_picture(pc());
  // Nothing is drawn after this, so the resize alone must make the device paint the whole window
  // again at its new size.
  SDL_SetWindowSize(window_->window(), 1000, 500);
  settle();
  SDL_Surface* s = SDL_GetWindowSurface(window_->window());
  ASSERT_EQ(s->w, 1000);
  ASSERT_EQ(s->h, 500);
  const uint32_t magenta = mapped(mode_palette(1)[2]);
  const uint32_t black = mapped(Rgb{0, 0, 0});
  // 500 rows tall: 667 columns wide, from 166 on.
  EXPECT_EQ(window_pixel(500, 250), magenta);
  // The picture fills columns 166 to 832. The samples lie at or within one column of each edge, so
  // a shift of two columns either way would fail.
  EXPECT_EQ(window_pixel(167, 0), magenta);
  EXPECT_EQ(window_pixel(832, 499), magenta);
  EXPECT_EQ(window_pixel(0, 0), black);
  EXPECT_EQ(window_pixel(165, 250), black);
  EXPECT_EQ(window_pixel(834, 250), black);
  EXPECT_EQ(window_pixel(999, 499), black);
}

TEST_F(OffscreenWindow, PresentsOnlyWhatChanged) {
  set_display_mode(pc(), 9);
  present_picture(pc());
  SDL_SetWindowSize(window_->window(), 800, 600);
  settle();
  EXPECT_TRUE(pc().screen.dirty.empty());

  // Marks far from the change and beside it: only the change's rectangle is
  // drawn again.
  const uint32_t mark = 0x00ABCDEF;
  // The marks are written straight into the surface, behind the device's back. One that survives
  // shows its place was not painted again; one that is gone shows that it was.
  set_window_pixel(700, 500, mark);
  set_window_pixel(100, 100, mark);
  set_world_window(pc(), 0, 0, 640, 350);
  // World y grows upwards, so 280 to 300 of 350 are picture rows 50 to 70. Scaled to 800x600 the
  // box covers about 88 to 113 across and 86 to 120 down, which takes in the mark at 100, 100.
  draw_line(pc(), 70, 300, 90, 280, 4, LineKind::filled_box);  // near the top left
  settle();
  EXPECT_EQ(window_pixel(700, 500), mark);
  EXPECT_EQ(window_pixel(100, 100), mapped(mode_palette(9)[4]));
  EXPECT_TRUE(pc().screen.dirty.empty());
}

TEST_F(OffscreenWindow, NeverPresentsWhenNothingChanged) {
  set_display_mode(pc(), 9);
  fill_screen(1);
  settle();
  const uint64_t presents = window_->presents();
  // Without this check the test would also pass if the device never presented at all and the count
  // stayed at zero.
  ASSERT_GT(presents, 0u);
  present_picture(pc());
  settle();
  wait_for_input(pc(), WaitKind::idle, device_time(pc()) + 0.03);
  EXPECT_EQ(window_->presents(), presents);
  plot_point(pc(), 0.5f, 0.5f, 4);
  settle();
  EXPECT_EQ(window_->presents(), presents + 1);
}

// ---- The keyboard ------------------------------------------------------------------

TEST_F(OffscreenWindow, DeliversKeysAsThePcKeyboard) {
  // A letter is posted as a key press followed by its text, and must arrive once. With Num Lock
  // the keypad key is the digit 3; without it the same key is Page Down, scan code 81.
  post_key(SDL_SCANCODE_UP, SDLK_UP);
  post_key(SDL_SCANCODE_A, SDLK_a);
  post_text("a");
  post_key(SDL_SCANCODE_KP_3, SDLK_KP_3, KMOD_NUM);
  post_text("3");  // the keypad's digit as the desktop types it: taken once
  post_key(SDL_SCANCODE_KP_3, SDLK_KP_3);
  post_key(SDL_SCANCODE_RETURN, SDLK_RETURN);
  collect_keys(pc());
  EXPECT_EQ(keys_waiting(), "<72>a3<81>\r");
}

TEST_F(OffscreenWindow, IgnoresTheDesktopsOwnRepeat) {
  post_key(SDL_SCANCODE_B, SDLK_b);
  post_text("b");
  // Text that follows a repeated key press belongs to that repeat and is dropped with it. The c
  // further down comes after a repeated Down and is lost in the same way.
  post_key(SDL_SCANCODE_B, SDLK_b, 0, true);
  post_text("b");
  post_key(SDL_SCANCODE_DOWN, SDLK_DOWN, 0, true);
  post_text("c");  // text without a key press of its own
  collect_keys(pc());
  EXPECT_EQ(keys_waiting(), "b");
}

// Dead keys, compose sequences and input methods hand over their letters as
// text with no key press before it.
TEST_F(OffscreenWindow, TypesTextThatComesWithoutAKeyPressInThePcsCodePage) {
  struct Case {
    const char* what;
    std::function<void()> post;
    std::string keys;
  };
  const Case cases[] = {
      {"a name from an input method", [] { post_text("Zo\u00eb \u00d1and\u00fa"); },
       "Zo\x89 \xa5"
       "and\xa3"},
      {"a letter composed after a key of its own",
       [] {
         post_key(SDL_SCANCODE_X, SDLK_x);
         post_text("x");
         // The key is let go before the composed letter arrives. Held down, x would repeat during
         // the wait below and spoil the check for an empty queue.
         post_key_up(SDL_SCANCODE_X, SDLK_x);
         post_text("\u00e9");
       },
       "x\x82"},
      {"a capital composed with Shift held",
       [] {
         post_key(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT);
         post_text("\u00c7");
       },
       "\x80"},
      {"letters the PC has not are left out", [] { post_text("\u0151k\u20ac\u00df"); }, "k\xe1"},
      {"the text of a key the game takes as it is is not typed again",
       [] {
         post_key(SDL_SCANCODE_KP_3, SDLK_KP_3, KMOD_NUM);
         // Only this one text belongs to the keypad key and is swallowed; the next one is typed
         // although the key is still down.
         post_text("3");
         post_text("\u00fc");
         post_key_up(SDL_SCANCODE_KP_3, SDLK_KP_3);
       },
       "3\x81"},
  };
  for (const Case& c : cases) {
    c.post();
    collect_keys(pc());
    EXPECT_EQ(keys_waiting(), c.keys) << c.what;
    // A composed letter is not the typematic's to repeat.
    wait_for_input(pc(), WaitKind::idle, device_time(pc()) + 0.6);
    // The wait of 0.6 s outlasts the half second before a first repeat, so a letter wrongly taken
    // as held would show up here.
    EXPECT_EQ(keys_waiting(), "") << c.what;
  }
}

TEST_F(OffscreenWindow, RepeatsAHeldKeyByItself) {
  set_display_mode(pc(), 9);
  post_key(SDL_SCANCODE_LEFT, SDLK_LEFT);
  const double until = device_time(pc()) + 0.65;
  while (device_time(pc()) < until) wait_for_input(pc(), WaitKind::idle, until);
  const std::string keys = keys_waiting();
  // Each <75> is four characters, so eight stand for two keys. A repeat at 0.6 s may have come
  // too, which is why the size is only a lower bound.
  EXPECT_GE(keys.size(), 8u);  // the press and at least one repeat at 0.5 s
  EXPECT_EQ(keys.substr(0, 8), "<75><75>");
  post_key_up(SDL_SCANCODE_LEFT, SDLK_LEFT);
  collect_keys(pc());
  // Throws away the repeats collected so far, so that the check after the next 0.2 s, time enough
  // for two more, sees only what came after the release.
  keys_waiting();
  wait_for_input(pc(), WaitKind::idle, device_time(pc()) + 0.2);
  EXPECT_EQ(keys_waiting(), "");
}

TEST_F(OffscreenWindow, DropsKeysOnceTheBufferIsFull) {
  for (int i = 0; i < 20; ++i) post_key(SDL_SCANCODE_RIGHT, SDLK_RIGHT);
  collect_keys(pc());
  // The queue holds 15 keys, as the PC's BIOS keyboard buffer does; the last five presses are lost
  // and do not push out earlier ones.
  EXPECT_EQ(pc().keys.size(), 15u);
}

TEST_F(OffscreenWindow, AltEnterSwitchesToFullScreenAndBackWithoutAKey) {
  set_display_mode(pc(), 9);
  present_picture(pc());
  post_key(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT);
  collect_keys(pc());
  EXPECT_TRUE(SDL_GetWindowFlags(window_->window()) & SDL_WINDOW_FULLSCREEN_DESKTOP);
  post_key(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT);
  collect_keys(pc());
  // SDL's desktop full-screen flag contains the plain full-screen bit, so testing that bit alone
  // rules out both kinds.
  EXPECT_FALSE(SDL_GetWindowFlags(window_->window()) & SDL_WINDOW_FULLSCREEN);
  EXPECT_TRUE(pc().keys.empty());
}

// The saved picture: its size and the colour of its middle pixel.
struct SavedPicture {
  unsigned width = 0, height = 0;
  uint8_t r = 0, g = 0, b = 0;
};

std::optional<SavedPicture> read_saved(const std::string& path) {
  png_image image;
  // libpng requires the structure to be zeroed and its version set before reading begins. The
  // format is chosen after that, and before PNG_IMAGE_SIZE, which computes the buffer size from
  // it.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return std::nullopt;
  SavedPicture p{image.width, image.height};
  // Rows are packed without padding at three bytes a pixel. For 1280x960 the middle is (480 * 1280
  // + 640) * 3 = 1845120.
  const size_t middle = (size_t{image.height} / 2 * image.width + image.width / 2) * 3;
  p.r = rgb[middle];
  p.g = rgb[middle + 1];
  p.b = rgb[middle + 2];
  return p;
}

TEST_F(OffscreenWindow, PrintScreenSavesThePictureUnderTheNextFreeName) {
  TempDir dir;
  // Relative names resolve in the scratch folder, which TempDir makes the current one. The file
  // already there must be passed over and keep its contents.
  write_file("orvane-001.png", "someone else's");
  set_display_mode(pc(), 9);
  fill_screen(4);
  present_picture(pc());
  EXPECT_STREQ(SDL_GetWindowTitle(window_->window()), "Orvane");
  post_key(SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN);
  // The answer names the picture, for a recording to note.
  DeviceAnswer answer;
  // Asks the device directly, because collect_keys hands on the keys but not the answer that lists
  // the saved pictures.
  window_->collect_input(pc().screen, answer);
  EXPECT_TRUE(answer.keys.empty());
  EXPECT_EQ(answer.pictures_saved, std::vector<std::string>{"orvane-002.png"});
  EXPECT_EQ(read_file("orvane-001.png"), "someone else's");
  EXPECT_EQ(read_file("orvane-002.png").substr(1, 3), "PNG");
  // The title tells the player it was saved.
  EXPECT_STREQ(SDL_GetWindowTitle(window_->window()), "Orvane - saved orvane-002.png");
}

// At the 4:3 shape the player sees: twice the mode's width, scaled crisply
// as the window scales it. Ctrl+F5 does what PrintScreen does.
TEST_F(OffscreenWindow, SavesThePictureAtTheShapeThePlayerSees) {
  TempDir dir;
  struct Case {
    int16_t mode;
    SDL_Scancode key;
    uint16_t modifiers;
    unsigned width, height;
    Rgb middle;  // colour 3 of the mode
  };
  // The height is three quarters of the doubled width: 640 becomes 1280x960 and 320 becomes
  // 640x480. In mode 2 colour 3 is expected to come out as palette entry 1.
  const Case cases[] = {
      {9, SDL_SCANCODE_PRINTSCREEN, 0, 1280, 960, mode_palette(9)[3]},
      {2, SDL_SCANCODE_F5, KMOD_LCTRL, 1280, 960, mode_palette(2)[1]},
      {1, SDL_SCANCODE_F5, KMOD_RCTRL, 640, 480, mode_palette(1)[3]},
  };
  int saved = 0;
  for (const Case& c : cases) {
    set_display_mode(pc(), c.mode);
    fill_screen(3);
    post_key(c.key, SDL_GetKeyFromScancode(c.key), c.modifiers);
    collect_keys(pc());
    EXPECT_TRUE(pc().keys.empty()) << "mode " << c.mode;
    char name[32];
    std::snprintf(name, sizeof name, "orvane-%03d.png", ++saved);
    const std::optional<SavedPicture> p = read_saved(name);
    ASSERT_TRUE(p) << name;
    EXPECT_EQ(p->width, c.width) << "mode " << c.mode;
    EXPECT_EQ(p->height, c.height) << "mode " << c.mode;
    EXPECT_EQ(p->r, c.middle.r) << "mode " << c.mode;
    EXPECT_EQ(p->g, c.middle.g) << "mode " << c.mode;
    EXPECT_EQ(p->b, c.middle.b) << "mode " << c.mode;
  }
  // F5 alone is the game's key.
  post_key(SDL_SCANCODE_F5, SDLK_F5);
  collect_keys(pc());
  EXPECT_EQ(keys_waiting(), "<63>");
}

// ---- The end -----------------------------------------------------------------------

TEST_F(OffscreenWindow, ARestLastsItsTimeAndKeepsTheKeysPressed) {
  set_display_mode(pc(), 9);
  present_picture(pc());
  post_key(SDL_SCANCODE_A, SDLK_a);
  post_text("a");
  const double until = device_time(pc()) + 0.15;
  // The key is already queued when the rest begins. It must neither cut the rest short nor get
  // lost.
  wait_for_input(pc(), WaitKind::rest, until);
  EXPECT_GE(device_time(pc()), until);
  EXPECT_EQ(keys_waiting(), "a");
}

// ---- The end -----------------------------------------------------------------------

TEST_F(OffscreenWindow, ClosingTheWindowEndsTheProgramWithTheScoreFileWhole) {
  TempDir dir;
  write_file("SCORES.DAT", "old\r\n");
  set_display_mode(pc(), 9);
  present_picture(pc());
  open_file(pc(), "SCORES.DAT", FileMode::output);
  // Leaves the file open with one record written, so the program ends in the middle of a save.
  write_record(pc(), {"half"});
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  e.window.windowID = SDL_GetWindowID(window_->window());
  SDL_PushEvent(&e);
  DeviceAnswer answer;
  device_->collect_input(pc().screen, answer);
  // Closing the window only reports a status; finish_program does the ending. The assertion also
  // guards the dereference below, since an answer without a status compares unequal to 0.
  ASSERT_EQ(answer.end_status, 0);
  EXPECT_EQ(finish_program(pc(), *answer.end_status), 0);
  EXPECT_EQ(window_->window(), nullptr);
  // The unfinished output must not have replaced the earlier table.
  EXPECT_EQ(read_file("SCORES.DAT"), "old\r\n");
}

TEST_F(OffscreenWindow, CtrlCInTheTerminalEndsTheProgramWithStatus0) {
  set_display_mode(pc(), 9);
  present_picture(pc());
  // The device must have its handler in place by now, since the default action of SIGINT would end
  // the test process. The signal is raised before the wait, which therefore has to notice one that
  // has already come.
  std::raise(SIGINT);
  DeviceAnswer answer;
  device_->wait_for_input(WaitKind::key, -1, pc().screen, answer);
  EXPECT_EQ(answer.end_status, 0);
}

}  // namespace
}  // namespace orvane
