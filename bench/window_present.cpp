// What one present of the window costs: the crisp two-step scale of the
// 640x350 picture into the window's pixels, alone and with SDL's update of
// the window, for the whole picture (a mode change, a resize) and for the
// rectangle one frame of a run changes. The window is whatever SDL_VIDEODRIVER
// and DISPLAY give: run it under Xvfb (bench/window_figures.sh) for the
// figures in bench/README.md, or with SDL_VIDEODRIVER=offscreen for the
// scaling alone.

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/devices/window/picture_scaling.h"
#include "platform/pc/screen.h"

namespace orvane {
namespace {

// A run's picture: the camera frame, a target's two squares, the cross-hair.
std::vector<uint8_t> run_picture() {
  std::vector<uint8_t> p(640 * 350, 0);
  auto box = [&](int x0, int y0, int x1, int y1) {
    for (int x = x0; x <= x1; ++x) p[size_t(y0 * 640 + x)] = p[size_t(y1 * 640 + x)] = 15;
    for (int y = y0; y <= y1; ++y) p[size_t(y * 640 + x0)] = p[size_t(y * 640 + x1)] = 15;
  };
  box(150, 12, 488, 281);
  box(300, 100, 420, 220);
  box(350, 150, 370, 170);
  for (int x = 303; x <= 337; ++x) p[size_t(148 * 640 + x)] = 15;
  for (int y = 133; y <= 163; ++y) p[size_t(y * 640 + 320)] = 15;
  return p;
}

// What a frame of a run changes: the target's old and new outlines, a box of
// about a quarter of the camera view.
constexpr PixelRect kFrameChange{290, 90, 430, 230};

std::vector<uint32_t> colours() {
  std::vector<uint32_t> c(256, 0x00FFFFFF);
  for (size_t i = 0; i < 16; ++i) {
    const Rgb rgb = mode_palette(9)[i];
    c[i] = uint32_t{rgb.r} << 16 | uint32_t{rgb.g} << 8 | rgb.b;
  }
  return c;
}

void BM_ScaleWholePicture(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const ScaleGeometry g = scale_geometry(640, 350, w, h);
  const std::vector<uint8_t> picture = run_picture();
  const std::vector<uint32_t> c = colours();
  std::vector<uint32_t> window(size_t(w) * size_t(h));
  for (auto _ : state) {
    scale_picture(g, picture.data(), c.data(), g.area, window.data(), size_t(w));
    benchmark::DoNotOptimize(window.data());
  }
}
BENCHMARK(BM_ScaleWholePicture)->Args({1088, 816})->Args({1440, 1080})->Args({2880, 2160});

void BM_ScaleFrameChange(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const ScaleGeometry g = scale_geometry(640, 350, w, h);
  const std::vector<uint8_t> picture = run_picture();
  const std::vector<uint32_t> c = colours();
  std::vector<uint32_t> window(size_t(w) * size_t(h));
  const PixelRect d = destination_of(g, kFrameChange);
  for (auto _ : state) {
    scale_picture(g, picture.data(), c.data(), d, window.data(), size_t(w));
    benchmark::DoNotOptimize(window.data());
  }
}
BENCHMARK(BM_ScaleFrameChange)->Args({1088, 816})->Args({1440, 1080});

// The present as the device makes it: scale into the window's own pixels,
// then SDL's update of that rectangle.
void present_to_window(benchmark::State& state, bool whole) {
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    state.SkipWithError("no display");
    return;
  }
  SDL_Window* window =
      SDL_CreateWindow("Orvane", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1088, 816, 0);
  SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
  if (!surface || surface->format->BytesPerPixel != 4) {
    state.SkipWithError("no 32-bit window surface");
    SDL_Quit();
    return;
  }
  const ScaleGeometry g = scale_geometry(640, 350, surface->w, surface->h);
  const std::vector<uint8_t> picture = run_picture();
  std::vector<uint32_t> c(256);
  for (size_t i = 0; i < c.size(); ++i) {
    const Rgb rgb = mode_palette(9)[std::min<size_t>(i, 15)];
    c[i] = SDL_MapRGB(surface->format, rgb.r, rgb.g, rgb.b);
  }
  const PixelRect d = whole ? g.area : destination_of(g, kFrameChange);
  SDL_Rect rect{d.x0, d.y0, d.x1 - d.x0, d.y1 - d.y0};
  for (auto _ : state) {
    SDL_PumpEvents();
    scale_picture(g, picture.data(), c.data(), d, static_cast<uint32_t*>(surface->pixels),
                  size_t(surface->pitch) / 4);
    SDL_UpdateWindowSurfaceRects(window, &rect, 1);
  }
  state.SetLabel(SDL_GetCurrentVideoDriver());
  SDL_DestroyWindow(window);
  SDL_Quit();
}

void BM_PresentWholePicture(benchmark::State& state) {
  present_to_window(state, true);
}
void BM_PresentFrameChange(benchmark::State& state) {
  present_to_window(state, false);
}
BENCHMARK(BM_PresentWholePicture)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_PresentFrameChange)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
}  // namespace orvane

BENCHMARK_MAIN();
