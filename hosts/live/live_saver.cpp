#include "hosts/live/live_saver.h"

#include <algorithm>
#include <ctime>

LResult SaverLoop::defaultHandling(Message, WParam, LParam) { return 0; }

bool LiveSaver::beginEnd() {
  if (ending_) return false;
  ending_ = true;
  return true;
}

void LiveSaver::sceneQuit(int exitCode) {
  if (endingAlone_ == 0) loop_.quit(exitCode);
}

LResult LiveSaver::defaultProc(const PointerRule& pointer, Message message, WParam wParam, LParam lParam) {
  if (fullScreen_ && !ending_ && !endRequested_ && endsFullScreenSaver(pointer.origin, message, wParam, lParam)) {
    endRequested_ = true;
    loop_.requestEnd();
  }
  return loop_.defaultHandling(message, wParam, lParam);
}

LiveWindow::~LiveWindow() { endScenes(true); }

bool LiveWindow::applyLayouts(const std::vector<SceneLayout>& layouts) {
  const bool unchanged =
      std::equal(layouts.begin(), layouts.end(), scenes_.begin(), scenes_.end(),
                 [](const SceneLayout& layout, const auto& scene) { return layout == scene->layout(); });
  if (unchanged) return false;
  auto sameScene = [](const SceneLayout& a, const SceneLayout& b) {
    return a.rect.x == b.rect.x && a.rect.y == b.rect.y && a.scale == b.scale && a.sceneWidth == b.sceneWidth &&
           a.sceneHeight == b.sceneHeight;
  };
  std::vector<std::unique_ptr<LiveScene>> next(layouts.size());
  for (std::size_t index = 0; index < layouts.size(); ++index) {
    for (auto& scene : scenes_) {
      if (scene && sameScene(scene->layout(), layouts[index])) {
        scene->moveTo(layouts[index]);
        next[index] = std::move(scene);
        break;
      }
    }
  }
  endScenes(true);
  scenes_ = std::move(next);
  for (std::size_t index = 0; index < layouts.size(); ++index) {
    if (!scenes_[index]) {
      scenes_[index] = std::make_unique<LiveScene>(*this, layouts[index], firstMonitor_ + index);
      scenes_[index]->start();
    }
  }
  for (auto& scene : scenes_) scene->invalidate(true);
  return true;
}

void LiveWindow::endScenes(bool alone) {
  if (alone) ++saver_.endingAlone_;
  for (auto& scene : scenes_) {
    if (scene) scene->end();
  }
  if (alone) --saver_.endingAlone_;
  scenes_.clear();
}

LResult LiveWindow::deliverInput(Message message, WParam wParam, LParam lParam) {
  return scenes_.empty() ? 0 : scenes_.front()->deliver(message, wParam, lParam);
}

void LiveWindow::pointerAt(int x, int y) {
  if (pointerReported(pointer_, x, y)) deliverInput(WM_MOUSEMOVE, 0, pointerLParam(x, y));
}

void LiveWindow::exposed() {
  for (auto& scene : scenes_) scene->exposed();
}

void LiveWindow::setSeen(bool seen) {
  if (seen == seen_) return;
  seen_ = seen;
  if (seen) exposed();
}

LiveScene::LiveScene(LiveWindow& window, const SceneLayout& layout, std::size_t monitor)
    : owner_(window), saver_(window.saver()), layout_(layout), monitor_(monitor) {
  window_.host = this;
  port_ = owner_.makePort_(*this);
}

void LiveScene::moveTo(const SceneLayout& layout) {
  if (layout == layout_) return;
  layout_ = layout;
  wholePending_ = true;
}

void LiveScene::exposed() {
  wholePending_ = true;
  port_->invalidate(true);
}

LResult LiveScene::deliver(Message message, WParam wParam, LParam lParam) {
  if (!running_ || (saver_.ending() && message != WM_DESTROY)) return 0;
  return saver_.procedure()(&window_, message, wParam, lParam);
}

void LiveScene::start() {
  running_ = true;
  deliver(WM_CREATE, 0, 0);
}

void LiveScene::end() {
  if (!running_) return;
  deliver(WM_DESTROY, 0, 0);
  running_ = false;
  port_->stop();
}

Surface* LiveScene::beginPaint() {
  if (port_->takeErase()) {
    // The window has no background of its own: what the procedure answers
    // is all there is to erasing.
    saver_.procedure()(&window_, WM_ERASEBKGND, 0, 0);
  }
  // A paint nobody sees runs the scene's steps on a surface that draws
  // nothing, and takes no buffer.
  paintSurface_.unseen = !owner_.seen_;
  if (paintSurface_.unseen) {
    paintSurface_.selected = nullptr;
    return &paintSurface_;
  }
  // Frames go to the port at their logical size from the paint it first
  // enlarges them itself, and enlarged again from the paint it no longer
  // does; either change sends the next frame whole.
  const bool portEnlarges = layout_.scale > 1 && port_->enlargesFrames(layout_.scale);
  if (portEnlarges != portEnlarges_) {
    portEnlarges_ = portEnlarges;
    wholePending_ = true;
  }
  // The one buffer of this paint: at scale 1, and at the logical size where
  // the port enlarges, the frame is copied straight into it; otherwise into
  // the logical frame, enlarged into it at the end of the paint.
  if (portEnlarges_) {
    painting_ = port_->takeBuffer(layout_.sceneWidth, layout_.sceneHeight);
    paintSurface_.selected = painting_.bitmap;
    return &paintSurface_;
  }
  if (layout_.scale > 1 && logicalFrame_ == nullptr) {
    logicalFrame_.reset(createBitmap(layout_.sceneWidth, layout_.sceneHeight));
  }
  painting_ = port_->takeBuffer(layout_.rect.width, layout_.rect.height);
  paintSurface_.selected = logicalFrame_ != nullptr ? logicalFrame_.get() : painting_.bitmap;
  return &paintSurface_;
}

void LiveScene::endPaint(Surface* paintSurface) {
  const SceneBuffer buffer = painting_;
  painting_ = {};
  // A frame with no buffer free is not shown; the scene runs on all the same.
  if (buffer.bitmap == nullptr) return;
  changed_.clear();
  if (layout_.scale == 1 || portEnlarges_) {
    // A frame drawn in the buffer: the raster calls name what the paint
    // changed there.
    const std::vector<Rect> written = takeChangedRects(*buffer.bitmap);
    const bool known = takeKeptFrameChanges(*paintSurface, frameChanges_);
    if (wholePending_) {
      changed_.push_back({0, 0, buffer.bitmap->width, buffer.bitmap->height});
    } else if (!known) {
      for (const Rect& rect : written) {
        changed_.push_back({rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top});
      }
    } else {
      // A buffer that held an older frame was also brought up to the last
      // one shown; only where the frame changed since does the window
      // system hear of a change.
      for (const Rect& rect : written) {
        for (const Rect& change : frameChanges_) {
          const Rect both = intersection(rect, change);
          if (!isEmpty(both)) {
            changed_.push_back({both.left, both.top, both.right - both.left, both.bottom - both.top});
          }
        }
      }
    }
    if (portEnlarges_) {
      // The colour the paint left as the background fills the margin; the
      // port paints it only when the window lost it or its colour moved.
      const Pixel margin = paintSurface->backgroundColour;
      const EnlargedView view{layout_.scale, layout_.rect.width, layout_.rect.height, margin,
                              wholePending_ || margin != enlargedMargin_};
      enlargedInto_ = nullptr;
      enlargedMargin_ = margin;
      wholePending_ = false;
      port_->presentEnlarged(*buffer.bitmap, changed_, view);
      return;
    }
  } else {
    // The colour the paint left as the background fills the margin.
    const Pixel margin = paintSurface->backgroundColour;
    const std::vector<Rect> written = takeChangedRects(*logicalFrame_);
    if (buffer.bitmap == enlargedInto_ && margin == enlargedMargin_ && !wholePending_) {
      // The buffer holds the last frame enlarged: only the rectangles the
      // paint changed need enlarging. What the buffer's record of its frame
      // says is stale from now on, so a later comparison redoes it whole.
      enlargeRects(*logicalFrame_, written, layout_.scale, buffer.bitmap->pixels, buffer.bitmap->width,
                   buffer.bitmap->height, static_cast<std::size_t>(buffer.bitmap->width), changed_);
      if (buffer.shown != nullptr) *buffer.shown = ShownFrame{};
    } else {
      const bool whole = wholePending_ || margin != enlargedMargin_;
      enlargeChanges(*logicalFrame_, *buffer.shown, whole, layout_.scale, margin, buffer.bitmap->pixels,
                     buffer.bitmap->width, buffer.bitmap->height, static_cast<std::size_t>(buffer.bitmap->width),
                     changed_);
      if (!whole) {
        // The buffer was brought up from the older frame it held; against
        // the last frame shown, which another buffer may hold, only what
        // this paint changed differs, and only that is named.
        changed_.clear();
        const int scale = layout_.scale;
        for (const Rect& rect : written) {
          const PixelRect area{rect.left * scale, rect.top * scale,
                               std::min(rect.right * scale, buffer.bitmap->width) - rect.left * scale,
                               std::min(rect.bottom * scale, buffer.bitmap->height) - rect.top * scale};
          if (area.width > 0 && area.height > 0) changed_.push_back(area);
        }
      }
    }
    enlargedInto_ = buffer.bitmap;
    enlargedMargin_ = margin;
  }
  wholePending_ = false;
  port_->present(*buffer.bitmap, changed_);
}

std::int64_t LiveScene::clockSeconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

// The first monitor's scene runs as the only one would. Each other one
// draws from a stream of its own, offset by its place on the screen, so
// that a run stays reproducible for a given clock, and in turn mode starts
// eleven pictures further on than the one before it.
SceneVariation LiveScene::sceneVariation() {
  if (monitor_ == 0) return {};
  const auto x = static_cast<std::uint32_t>(layout_.rect.x);
  const auto y = static_cast<std::uint32_t>(layout_.rect.y);
  SceneVariation variation;
  variation.seedOffset = (x * 2654435761u) ^ (y * 40503u) ^ static_cast<std::uint32_t>(monitor_ * 97u);
  variation.firstInOrder = static_cast<std::int32_t>(monitor_ * 11);
  return variation;
}

LResult LiveScene::defaultProc(Window*, Message message, WParam wParam, LParam lParam) {
  return saver_.defaultProc(owner_.pointer(), message, wParam, lParam);
}
