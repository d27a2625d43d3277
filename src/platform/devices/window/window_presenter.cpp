/*
 * Scales the game's indexed picture into the window's surface and pushes the altered rectangle to
 * the screen. The geometry, the colour table and the 32-bit copy are kept between calls and
 * rebuilt when the size, mode or pixel format they depend on changes. New geometry forces a full
 * redraw.
 */
#include "platform/devices/window/window_presenter.h"

#include <SDL.h>

#include <algorithm>

namespace orvane {

WindowPresenter::~WindowPresenter() {
  if (shadow_) SDL_FreeSurface(shadow_);
}

bool WindowPresenter::present(const Screen& screen, bool whole) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) return false;
  if (geometry_.window_width != surface->w || geometry_.window_height != surface->h ||
      geometry_.picture_width != screen.info.width ||
      geometry_.picture_height != screen.info.height || geometry_mode_ != screen.info.mode) {
    geometry_ = scale_geometry(screen.info.width, screen.info.height, surface->w, surface->h);
    geometry_mode_ = screen.info.mode;
    redraw_ = true;
  }
  whole = whole || redraw_;

  // Drawn straight into the window's pixels when they are 32-bit, else into
  // a 32-bit copy that is then converted.
  SDL_Surface* target = surface;
  // A new window size also changes the geometry above, so a fresh copy is filled whole.
  if (surface->format->BytesPerPixel != 4) {
    if (!shadow_ || shadow_->w != surface->w || shadow_->h != surface->h) {
      if (shadow_) SDL_FreeSurface(shadow_);
      shadow_ =
          SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_XRGB8888);
      if (!shadow_) return false;
    }
    target = shadow_;
  }
  // Colours are stored as ready-made pixels, so they depend on the target's format as well as the
  // mode. With 16 colours, index 200 shows as 15.
  if (colours_mode_ != screen.info.mode || colours_format_ != target->format->format) {
    const std::span<const Rgb> palette = mode_palette(screen.info.mode);
    colours_.assign(256, 0);
    for (size_t i = 0; i < colours_.size(); ++i) {
      // Indices above the mode's highest colour show as the highest.
      const Rgb c = palette[std::min(i, palette.size() - 1)];
      colours_[i] = SDL_MapRGB(target->format, c.r, c.g, c.b);
    }
    colours_mode_ = screen.info.mode;
    colours_format_ = target->format->format;
  }

  PixelRect changed = whole ? geometry_.area : destination_of(geometry_, screen.dirty);
  if (!changed.empty()) {
    if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
    // Blackens the borders too, which scaling does not reach.
    if (whole) SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
    // The pitch is in bytes: 2560 makes 640 pixels a row.
    scale_picture(geometry_, screen.pixels.data(), colours_.data(), changed,
                  static_cast<uint32_t*>(target->pixels), static_cast<size_t>(target->pitch) / 4);
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    SDL_Rect rect =
        whole ? SDL_Rect{0, 0, surface->w, surface->h}
              : SDL_Rect{changed.x0, changed.y0, changed.x1 - changed.x0, changed.y1 - changed.y0};
    if (target != surface) SDL_BlitSurface(target, &rect, surface, &rect);
    SDL_UpdateWindowSurfaceRects(window_, &rect, 1);
    ++presents_;
  }
  // Reached on success alone, so a failed call leaves a pending full redraw for the next.
  redraw_ = false;
  return true;
}

}  // namespace orvane
