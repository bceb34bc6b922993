#include "platform/raster.h"

#include <algorithm>
#include <cstring>

namespace {

RasterCounters counters;

// One screen-sized pixel buffer kept back when its bitmap is released, so a
// large image made and released again and again does not cost a fresh
// allocation (and its page faults) each time.
struct RecycledPixels {
  Pixel* pixels = nullptr;
  std::size_t count = 0;
};
RecycledPixels recycled;
constexpr std::size_t kRecycleMinimum = 64 * 1024;

Pixel* allocatePixels(std::size_t count) {
  if (recycled.pixels != nullptr && recycled.count == count) {
    Pixel* pixels = recycled.pixels;
    recycled = {};
    return pixels;
  }
  return new Pixel[count];
}

void releasePixels(Pixel* pixels, std::size_t count) {
  if (count >= kRecycleMinimum) {
    delete[] recycled.pixels;
    recycled = {pixels, count};
    return;
  }
  delete[] pixels;
}

// Stamps are never reused: a bitmap whose stamp is the one noted earlier has
// not been written since, whatever was made and released in between.
std::uint64_t lastStamp = 0;
void restamp(Bitmap& bitmap) { bitmap.stamp = ++lastStamp; }

bool overlapsOrTouches(const Rect& a, const Rect& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}
bool overlaps(const Rect& a, const Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}
Rect boundingBox(const Rect& a, const Rect& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}
Rect boundsOf(const Bitmap& bitmap) { return {0, 0, bitmap.width, bitmap.height}; }
Rect translated(const Rect& rect, int dx, int dy) {
  return {rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
}

// A bitmap's list of changed rectangles stays short however long nobody
// takes it: past this many entries it is merged, and if that is not enough,
// replaced by its bounding box.
constexpr std::size_t kChangedLimit = 1024;

void noteChanged(Bitmap& bitmap, const Rect& rect) {
  if (isEmpty(rect)) return;
  restamp(bitmap);
  bitmap.changed.push_back(rect);
  if (bitmap.changed.size() <= kChangedLimit) return;
  mergeRects(bitmap.changed);
  if (bitmap.changed.size() <= kChangedLimit / 2) return;
  Rect all = bitmap.changed.front();
  for (const Rect& each : bitmap.changed) all = boundingBox(all, each);
  bitmap.changed.assign(1, all);
}

// The one place where a raster op meets a pixel.
inline Pixel applyRasterOp(RasterOp op, Pixel destination, Pixel source) {
  return op == RasterOp::SourceCopy ? source : (destination | source);
}

// The same op over a row of pixels of another bitmap. The OR of a glyph
// tile's rows onto the frame is most of a frame's work, so it goes four
// pixels at a time; what is left of the row goes through the op above.
void applyRasterOpToRow(RasterOp op, Pixel* out, const Pixel* in, int width) {
  if (op == RasterOp::SourceCopy) {
    std::memcpy(out, in, sizeof(Pixel) * static_cast<std::size_t>(width));
    return;
  }
  using FourPixels = Pixel __attribute__((vector_size(4 * sizeof(Pixel))));
  int column = 0;
  for (; column + 4 <= width; column += 4) {
    FourPixels destination, source;
    std::memcpy(&destination, out + column, sizeof destination);
    std::memcpy(&source, in + column, sizeof source);
    destination |= source;
    std::memcpy(out + column, &destination, sizeof destination);
  }
  for (; column < width; ++column) out[column] = applyRasterOp(op, out[column], in[column]);
}

// The part of a (x, y, width, height) rectangle that lies inside both the
// destination and the source bitmap; false when nothing is left.
struct ClippedBlit {
  int x, y, width, height, sourceX, sourceY;
};

// Moves `start` up to 0 where it lies below it, taking `other` (the matching
// place on the other bitmap) along and `length` down by as much.
void clipStart(int& start, int& other, int& length) {
  if (start >= 0) return;
  other -= start;
  length += start;
  start = 0;
}

bool clipBlit(const Bitmap& destination, const Bitmap& source, ClippedBlit& blit) {
  clipStart(blit.x, blit.sourceX, blit.width);
  clipStart(blit.y, blit.sourceY, blit.height);
  clipStart(blit.sourceX, blit.x, blit.width);
  clipStart(blit.sourceY, blit.y, blit.height);
  blit.width = std::min({blit.width, destination.width - blit.x, source.width - blit.sourceX});
  blit.height = std::min({blit.height, destination.height - blit.y, source.height - blit.sourceY});
  return blit.width > 0 && blit.height > 0;
}

// Where destination column (or row) `index` of `length` takes its source
// from, out of `sourceLength`: the first and one-past-last source index.
inline void sourceSpan(int index, int length, int sourceLength, int& first, int& last) {
  first = static_cast<int>(static_cast<long long>(index) * sourceLength / length);
  last = static_cast<int>(static_cast<long long>(index + 1) * sourceLength / length);
  if (last <= first) last = first + 1;
}

// One drawing call, with everything its pixels depend on: a bitmap read is
// named by its address, its pixels, its size and its stamp.
enum class DrawKind : std::uint8_t { Fill, Blit, Stretch, Strokes };

struct SourceName {
  const Bitmap* bitmap = nullptr;
  const Pixel* pixels = nullptr;
  int width = 0;
  int height = 0;
  std::uint64_t stamp = 0;
  bool operator==(const SourceName&) const = default;
};

SourceName nameOf(const Bitmap& bitmap) { return {&bitmap, bitmap.pixels, bitmap.width, bitmap.height, bitmap.stamp}; }

// The pixels a text or another outside painter wrote, within their bounding
// box, row by row.
struct Strokes {
  Rect box;
  std::vector<Pixel> values;
  std::vector<std::uint8_t> painted;
  bool operator==(const Strokes&) const = default;
};

struct DrawCall {
  DrawKind kind = DrawKind::Fill;
  RasterOp op = RasterOp::SourceCopy;
  // How many calls that overwrite pixels (rather than OR onto them) came
  // before this one in the paint: two calls are only the same call when
  // they also stand in the same place between those.
  int overwritesBefore = 0;
  // Every pixel the call may change, within the target.
  Rect box;
  // A blit's place, already cut to both bitmaps; a stretch's as given.
  int x = 0, y = 0, width = 0, height = 0;
  int sourceX = 0, sourceY = 0, sourceWidth = 0, sourceHeight = 0;
  Pixel colour = 0;
  SourceName source;
  std::size_t strokes = 0;
  std::uint64_t hash = 0;
};

bool overwritesPixels(const DrawCall& call) {
  return call.kind == DrawKind::Fill || call.kind == DrawKind::Strokes || call.op == RasterOp::SourceCopy;
}

std::uint64_t mixHash(std::uint64_t hash, std::uint64_t value) {
  hash ^= value + 0x9E3779B97F4A7C15ull + (hash << 6) + (hash >> 2);
  return hash;
}

std::uint64_t hashOf(const DrawCall& call, const Strokes* strokes) {
  std::uint64_t hash = static_cast<std::uint64_t>(call.kind) * 4 + static_cast<std::uint64_t>(call.op);
  for (const int value :
       {call.overwritesBefore, call.box.left, call.box.top, call.box.right, call.box.bottom, call.x, call.y, call.width,
        call.height, call.sourceX, call.sourceY, call.sourceWidth, call.sourceHeight}) {
    hash = mixHash(hash, static_cast<std::uint32_t>(value));
  }
  hash = mixHash(hash, call.colour);
  hash = mixHash(hash, reinterpret_cast<std::uintptr_t>(call.source.bitmap));
  hash = mixHash(hash, reinterpret_cast<std::uintptr_t>(call.source.pixels));
  hash = mixHash(hash, call.source.stamp);
  if (strokes != nullptr) {
    for (std::size_t at = 0; at < strokes->values.size(); ++at) {
      hash = mixHash(hash, strokes->painted[at] != 0 ? strokes->values[at] : 0);
    }
  }
  return hash;
}

// The drawing of one paint, in order.
struct DrawList {
  std::vector<DrawCall> calls;
  std::vector<Strokes> strokes;
  int overwrites = 0;

  void add(DrawCall call, Strokes* painted) {
    call.overwritesBefore = overwrites;
    if (overwritesPixels(call)) ++overwrites;
    if (painted != nullptr) {
      call.strokes = strokes.size();
      strokes.push_back(std::move(*painted));
    }
    call.hash = hashOf(call, painted != nullptr ? &strokes.back() : nullptr);
    calls.push_back(call);
  }
  void clear() {
    calls.clear();
    strokes.clear();
    overwrites = 0;
  }
};

bool sameCall(const DrawCall& a, const DrawList& listA, const DrawCall& b, const DrawList& listB) {
  if (a.hash != b.hash || a.kind != b.kind || a.op != b.op || a.overwritesBefore != b.overwritesBefore ||
      !(a.box == b.box) || a.x != b.x || a.y != b.y || a.width != b.width || a.height != b.height ||
      a.sourceX != b.sourceX || a.sourceY != b.sourceY || a.sourceWidth != b.sourceWidth ||
      a.sourceHeight != b.sourceHeight || a.colour != b.colour || !(a.source == b.source)) {
    return false;
  }
  return a.kind != DrawKind::Strokes || listA.strokes[a.strokes] == listB.strokes[b.strokes];
}

// Draws `call` onto `target`, only within `clip` (inside the target).
void drawCall(Bitmap& target, const DrawCall& call, const DrawList* list, const Strokes* strokes, const Rect& clip) {
  const Rect area = intersection(call.box, clip);
  if (isEmpty(area)) return;
  switch (call.kind) {
    case DrawKind::Fill: {
      // The first row is filled pixel by pixel, the others are copies of it.
      Pixel* first = target.pixels + static_cast<std::size_t>(area.top) * target.width + area.left;
      const std::size_t width = static_cast<std::size_t>(area.right - area.left);
      std::fill(first, first + width, call.colour);
      for (int y = area.top + 1; y < area.bottom; ++y) {
        std::memcpy(target.pixels + static_cast<std::size_t>(y) * target.width + area.left, first,
                    width * sizeof(Pixel));
      }
      return;
    }
    case DrawKind::Blit: {
      const Bitmap& from = *call.source.bitmap;
      const int sourceX = call.sourceX + (area.left - call.x);
      const int sourceY = call.sourceY + (area.top - call.y);
      const int width = area.right - area.left;
      // A bitmap blitted onto itself keeps the pixel-by-pixel order, in
      // which a row may read what it has just written.
      const bool sameBitmap = from.pixels == target.pixels;
      for (int row = 0; row < area.bottom - area.top; ++row) {
        Pixel* out = target.pixels + static_cast<std::size_t>(area.top + row) * target.width + area.left;
        const Pixel* in = from.pixels + static_cast<std::size_t>(sourceY + row) * from.width + sourceX;
        if (call.op == RasterOp::SourceCopy || !sameBitmap) {
          applyRasterOpToRow(call.op, out, in, width);
          continue;
        }
        for (int column = 0; column < width; ++column) out[column] = applyRasterOp(call.op, out[column], in[column]);
      }
      return;
    }
    case DrawKind::Stretch: {
      const Bitmap& from = *call.source.bitmap;
      // Each destination column's source columns, cut to the source
      // bitmap, found once for all rows.
      static std::vector<std::pair<int, int>> columns;
      columns.resize(static_cast<std::size_t>(area.right - area.left));
      for (int outX = area.left; outX < area.right; ++outX) {
        int firstColumn, lastColumn;
        sourceSpan(outX - call.x, call.width, call.sourceWidth, firstColumn, lastColumn);
        columns[outX - area.left] = {std::max(call.sourceX + firstColumn, 0),
                                     std::min(call.sourceX + lastColumn, from.width)};
      }
      for (int outY = area.top; outY < area.bottom; ++outY) {
        int firstRow, lastRow;
        sourceSpan(outY - call.y, call.height, call.sourceHeight, firstRow, lastRow);
        const int rowStart = std::max(call.sourceY + firstRow, 0);
        const int rowEnd = std::min(call.sourceY + lastRow, from.height);
        if (rowStart >= rowEnd) continue;
        Pixel* out = target.pixels + static_cast<std::size_t>(outY) * target.width;
        for (int outX = area.left; outX < area.right; ++outX) {
          const auto [columnStart, columnEnd] = columns[outX - area.left];
          if (columnStart >= columnEnd) continue;
          // The merged source pixels are ANDed: a line of black in any of
          // them keeps the destination pixel black.
          Pixel merged = 0xFFFFFFFFu;
          for (int sy = rowStart; sy < rowEnd; ++sy) {
            const Pixel* in = from.pixels + static_cast<std::size_t>(sy) * from.width;
            for (int sx = columnStart; sx < columnEnd; ++sx) merged &= in[sx];
          }
          out[outX] = applyRasterOp(call.op, out[outX], merged);
        }
      }
      return;
    }
    case DrawKind::Strokes: {
      const Strokes& painted = strokes != nullptr ? *strokes : list->strokes[call.strokes];
      const int boxWidth = painted.box.right - painted.box.left;
      for (int y = area.top; y < area.bottom; ++y) {
        const std::size_t from = static_cast<std::size_t>(y - painted.box.top) * boxWidth - painted.box.left;
        Pixel* row = target.pixels + static_cast<std::size_t>(y) * target.width;
        for (int x = area.left; x < area.right; ++x) {
          if (painted.painted[from + x] != 0) row[x] = painted.values[from + x];
        }
      }
      return;
    }
  }
}

// The boxes of the calls found in only one of the two lists: outside them
// every pixel meets the same calls in the same order in both paints, and so
// ends the same.
std::vector<Rect> differences(const DrawList& before, const DrawList& after) {
  std::vector<std::size_t> old(before.calls.size());
  std::vector<std::size_t> fresh(after.calls.size());
  for (std::size_t at = 0; at < old.size(); ++at) old[at] = at;
  for (std::size_t at = 0; at < fresh.size(); ++at) fresh[at] = at;
  std::sort(old.begin(), old.end(), [&](auto a, auto b) { return before.calls[a].hash < before.calls[b].hash; });
  std::sort(fresh.begin(), fresh.end(), [&](auto a, auto b) { return after.calls[a].hash < after.calls[b].hash; });
  std::vector<bool> oldMatched(old.size()), freshMatched(fresh.size());
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < old.size() && j < fresh.size()) {
    const std::uint64_t oldHash = before.calls[old[i]].hash;
    const std::uint64_t freshHash = after.calls[fresh[j]].hash;
    if (oldHash != freshHash) {
      (oldHash < freshHash ? i : j) += 1;
      continue;
    }
    std::size_t oldEnd = i;
    std::size_t freshEnd = j;
    while (oldEnd < old.size() && before.calls[old[oldEnd]].hash == oldHash) ++oldEnd;
    while (freshEnd < fresh.size() && after.calls[fresh[freshEnd]].hash == oldHash) ++freshEnd;
    for (std::size_t b = j; b < freshEnd; ++b) {
      for (std::size_t a = i; a < oldEnd; ++a) {
        if (!oldMatched[a] && sameCall(before.calls[old[a]], before, after.calls[fresh[b]], after)) {
          oldMatched[a] = true;
          freshMatched[b] = true;
          break;
        }
      }
    }
    i = oldEnd;
    j = freshEnd;
  }
  std::vector<Rect> changed;
  for (std::size_t a = 0; a < old.size(); ++a) {
    if (!oldMatched[a]) changed.push_back(before.calls[old[a]].box);
  }
  for (std::size_t b = 0; b < fresh.size(); ++b) {
    if (!freshMatched[b]) changed.push_back(after.calls[fresh[b]].box);
  }
  return changed;
}

}  // namespace

// A frame image kept with the surface it was made for, and the drawing it
// shows.
struct KeptFrame {
  int width = 0;
  int height = 0;
  // The frame's pixels: those of the surface's own bitmap while it takes
  // every frame of this size and nothing else writes it (`shared`, whose
  // stamp after the last paint is `sharedStamp`), so that the frame needs no
  // copy; else pixels of its own.
  Bitmap* shared = nullptr;
  std::uint64_t sharedStamp = 0;
  bool ownsPixels = false;
  std::unique_ptr<Pixel[]> pixels;
  // The bitmap of the paint drawing on the frame now, and the frame's own
  // hold on itself while that bitmap lives.
  Bitmap* image = nullptr;
  std::shared_ptr<KeptFrame> hold;
  // What the pixels show, when it is known.
  DrawList shown;
  bool showsDrawing = false;
  // This paint's drawing; once it has been put on the pixels (`settled`),
  // each further call is drawn as it comes.
  DrawList drawing;
  bool settled = false;
  // Set when this paint did something the notes cannot follow: it then
  // draws straight onto the pixels, and the next paint draws everything.
  bool direct = false;
  // Set for a paint nobody sees: it draws nothing, and its frame has no
  // pixels.
  bool unseen = false;
  // The bitmaps the unsettled notes read.
  std::vector<const Bitmap*> sources;
  // The last copies of the frame onto other bitmaps, newest last, each with
  // what changed on the frame's pixels since: a host that shows its frames
  // from a few buffers in turn has each brought up to date with only what
  // it lacks.
  struct Copy {
    SourceName target;
    int x = 0, y = 0, width = 0, height = 0, sourceX = 0, sourceY = 0;
    bool operator==(const Copy&) const = default;
  };
  struct CopyRecord {
    Copy copy;
    std::vector<Rect> since;
  };
  static constexpr std::size_t kMostCopies = 4;
  std::vector<CopyRecord> copies;
  // What changed on the frame's pixels since takeKeptFrameChanges last
  // emptied it.
  std::vector<Rect> changes;

  bool notes() const { return image != nullptr && !direct; }
  Pixel* framePixels() const { return shared != nullptr ? shared->pixels : pixels.get(); }
  bool unsettled() const { return notes() && !settled; }
};

namespace {

// Pixels of a kept frame changed: a copy of it must take them, and so must
// the host of the bitmap it shares its pixels with.
// Adds `rect` to a list of changes that nobody may take for a long while,
// which stays short all the same.
void addChange(std::vector<Rect>& changes, const Rect& rect) {
  changes.push_back(rect);
  if (changes.size() <= kChangedLimit) return;
  mergeRects(changes);
  if (changes.size() <= kChangedLimit / 2) return;
  Rect all = changes.front();
  for (const Rect& each : changes) all = boundingBox(all, each);
  changes.assign(1, all);
}

void noteSinceCopies(KeptFrame& frame, const Rect& rect) {
  for (KeptFrame::CopyRecord& record : frame.copies) addChange(record.since, rect);
}

void framePixelsChanged(KeptFrame& frame, const Rect& rect) {
  noteSinceCopies(frame, rect);
  addChange(frame.changes, rect);
  if (frame.shared != nullptr) noteChanged(*frame.shared, rect);
}

// The kept frames whose notes are not on their pixels yet.
std::vector<KeptFrame*> unsettledFrames;

void settle(KeptFrame& frame);

// Settles every frame whose notes read `bitmap`, before it changes or goes.
void settleReadersOf(const Bitmap& bitmap) {
  const std::vector<KeptFrame*> waiting = unsettledFrames;
  for (KeptFrame* frame : waiting) {
    if (std::find(frame->sources.begin(), frame->sources.end(), &bitmap) != frame->sources.end()) settle(*frame);
  }
}

// The height of the bands of rows settle sorts a paint's calls into.
constexpr int kBandRows = 32;

void settle(KeptFrame& frame) {
  if (!frame.unsettled() || frame.unseen) return;
  unsettledFrames.erase(std::find(unsettledFrames.begin(), unsettledFrames.end(), &frame));
  frame.settled = true;
  settleReadersOf(*frame.image);
  std::vector<Rect> damage;
  if (frame.showsDrawing) {
    damage = differences(frame.shown, frame.drawing);
    mergeRects(damage);
  } else {
    damage.push_back(boundsOf(*frame.image));
  }
  // Each band of rows lists the calls that reach into it, in order, so
  // that a damaged rectangle is checked only against the calls of the bands
  // it spans rather than against every call of the paint.
  static std::vector<std::vector<std::uint32_t>> bands;
  static std::vector<std::uint32_t> spanned;
  const std::vector<DrawCall>& calls = frame.drawing.calls;
  bands.resize(static_cast<std::size_t>(frame.height / kBandRows + 1));
  for (auto& band : bands) band.clear();
  for (std::size_t at = 0; at < calls.size(); ++at) {
    const Rect& box = calls[at].box;
    if (isEmpty(box)) continue;
    for (int band = box.top / kBandRows; band <= (box.bottom - 1) / kBandRows; ++band) {
      bands[static_cast<std::size_t>(band)].push_back(static_cast<std::uint32_t>(at));
    }
  }
  for (const Rect& rect : damage) {
    const int firstBand = rect.top / kBandRows;
    const int lastBand = (rect.bottom - 1) / kBandRows;
    const std::vector<std::uint32_t>* candidates = &bands[static_cast<std::size_t>(firstBand)];
    if (lastBand != firstBand) {
      spanned.clear();
      for (int band = firstBand; band <= lastBand; ++band) {
        const auto& listed = bands[static_cast<std::size_t>(band)];
        spanned.insert(spanned.end(), listed.begin(), listed.end());
      }
      std::sort(spanned.begin(), spanned.end());
      spanned.erase(std::unique(spanned.begin(), spanned.end()), spanned.end());
      candidates = &spanned;
    }
    for (const std::uint32_t at : *candidates) {
      if (overlaps(calls[at].box, rect)) drawCall(*frame.image, calls[at], &frame.drawing, nullptr, rect);
    }
    noteChanged(*frame.image, rect);
    framePixelsChanged(frame, rect);
  }
  frame.sources.clear();
}

// Draws `call` on `target` now, or notes it when the target is a kept frame
// being drawn.
void draw(Bitmap& target, const DrawCall& call, Strokes* strokes) {
  if (isEmpty(call.box)) return;
  KeptFrame* frame = target.kept;
  if (frame != nullptr && frame->unseen) return;
  if (frame != nullptr && frame->notes()) {
    if (call.kind == DrawKind::Blit || call.kind == DrawKind::Stretch) {
      if (std::find(frame->sources.begin(), frame->sources.end(), call.source.bitmap) == frame->sources.end()) {
        frame->sources.push_back(call.source.bitmap);
      }
    }
    frame->drawing.add(call, strokes);
    if (!frame->settled) return;
    const DrawCall& noted = frame->drawing.calls.back();
    drawCall(target, noted, &frame->drawing, nullptr, noted.box);
  } else {
    settleReadersOf(target);
    drawCall(target, call, nullptr, strokes, call.box);
  }
  noteChanged(target, call.box);
  if (frame != nullptr) framePixelsChanged(*frame, call.box);
}

// A frame of a paint nobody sees: copying from it shows nothing either.
bool isUnseen(const Bitmap& bitmap) { return bitmap.kept != nullptr && bitmap.kept->unseen; }

// A kept frame about to be read: its notes go onto its pixels first.
void settleSource(const Bitmap& source) {
  if (source.kept != nullptr) settle(*source.kept);
}

// What a text renderer (or any outside painter) draws at (x, y) of `frame`:
// it draws on the frame itself, at the place it was asked for, over a band
// of rows set aside (saved, then filled with a colour it does not draw in)
// and put back afterwards. The frame's pixels are those of the last paint
// until the notes are drawn, so they are no background to draw on.
Strokes paintedStrokes(const Surface& surface, Bitmap& frame, int x, int y, const StrokePainter& paint) {
  // A line of text mostly lies within these many rows above and below its
  // top; when its strokes reach the band's edge, the band grows fourfold
  // until they do not (or it is the whole frame).
  int rowsAbove = 4;
  int rowsBelow = 36;
  const Pixel blank = pixelOfColour(surface.textColour) ^ 0x00FFFFFFu;
  static std::vector<Pixel> saved;
  Strokes strokes;
  int top = std::max(0, y - rowsAbove);
  int bottom = std::min(frame.height, y + rowsBelow);
  // A text that far above or below the frame leaves it untouched.
  if (top >= bottom) return strokes;
  Pixel* const pixels = frame.pixels;
  const std::size_t width = static_cast<std::size_t>(frame.width);
  for (;;) {
    Pixel* const band = pixels + top * width;
    const std::size_t count = static_cast<std::size_t>(bottom - top) * width;
    saved.assign(band, band + count);
    std::fill(band, band + count, blank);
    Surface on;
    on.selected = &frame;
    on.textColour = surface.textColour;
    on.backgroundColour = surface.backgroundColour;
    paint(&on, x, y);
    Rect box{frame.width, frame.height, 0, 0};
    const auto isBlank = [blank](Pixel pixel) { return pixel == blank; };
    for (int row = top; row < bottom; ++row) {
      const Pixel* line = pixels + row * width;
      const Pixel* end = line + width;
      const Pixel* first = std::find_if_not(line, end, isBlank);
      if (first == end) continue;
      const Pixel* last = std::find_if_not(std::reverse_iterator(end), std::reverse_iterator(first), isBlank).base();
      box = boundingBox(box, Rect{static_cast<int>(first - line), row, static_cast<int>(last - line), row + 1});
    }
    const bool cutAbove = !isEmpty(box) && box.top == top && top > 0;
    const bool cutBelow = !isEmpty(box) && box.bottom == bottom && bottom < frame.height;
    if (!isEmpty(box) && !cutAbove && !cutBelow) {
      const int boxWidth = box.right - box.left;
      strokes.box = box;
      strokes.values.resize(static_cast<std::size_t>(boxWidth) * (box.bottom - box.top));
      strokes.painted.resize(strokes.values.size());
      for (int row = box.top; row < box.bottom; ++row) {
        for (int column = box.left; column < box.right; ++column) {
          const Pixel value = pixels[row * width + column];
          const std::size_t at = static_cast<std::size_t>(row - box.top) * boxWidth + (column - box.left);
          strokes.values[at] = value != blank ? value : 0;
          strokes.painted[at] = value != blank ? 1 : 0;
        }
      }
    }
    std::copy(saved.begin(), saved.end(), band);
    if (!cutAbove && !cutBelow) return strokes;
    rowsAbove *= 4;
    rowsBelow *= 4;
    top = std::max(0, y - rowsAbove);
    bottom = std::min(frame.height, y + rowsBelow);
  }
}

void endKeptPaint(KeptFrame& frame) {
  if (frame.unseen) {
    // The pixels and what they are known to show are still those of the
    // last seen paint, so the next seen one draws only where it differs.
    frame.unseen = false;
    frame.image = nullptr;
    return;
  }
  settle(frame);
  if (frame.direct) {
    frame.showsDrawing = false;
  } else {
    std::swap(frame.shown, frame.drawing);
    frame.showsDrawing = true;
  }
  frame.drawing.clear();
  frame.settled = false;
  frame.direct = false;
  frame.image = nullptr;
  if (frame.shared != nullptr) frame.sharedStamp = frame.shared->stamp;
}

}  // namespace

Bitmap* createBitmap(int width, int height) {
  auto* bitmap = new Bitmap;
  bitmap->width = std::max(width, 0);
  bitmap->height = std::max(height, 0);
  const std::size_t count = static_cast<std::size_t>(bitmap->width) * bitmap->height;
  bitmap->pixels = count > 0 ? allocatePixels(count) : nullptr;
  restamp(*bitmap);
  ++counters.bitmapsCreated;
  return bitmap;
}

Bitmap* createCompatibleBitmap(const Surface* surface, int width, int height) {
  // A second frame of the same surface at once gets pixels of its own.
  if (surface == nullptr || width <= 0 || height <= 0 ||
      (surface->keptFrame != nullptr && surface->keptFrame->image != nullptr)) {
    return createBitmap(width, height);
  }
  std::shared_ptr<KeptFrame>& kept = surface->keptFrame;
  if (kept == nullptr || kept->width != width || kept->height != height) {
    kept = std::make_shared<KeptFrame>();
    kept->width = width;
    kept->height = height;
  }
  if (surface->unseen) {
    // Nothing of this paint is seen, so nothing of it is drawn; the pixels
    // the frame shares or owns stay as they are until a seen paint.
    auto* bitmap = new Bitmap;
    bitmap->width = width;
    bitmap->height = height;
    bitmap->kept = kept.get();
    restamp(*bitmap);
    kept->unseen = true;
    kept->image = bitmap;
    kept->hold = kept;
    ++counters.bitmapsCreated;
    return bitmap;
  }
  Bitmap* target = surface->selected;
  const bool fits = target != nullptr && target->kept == nullptr && target->pixels != nullptr &&
                    target->width == width && target->height == height;
  if (kept->shared != nullptr && (kept->shared != target || !fits || target->stamp != kept->sharedStamp)) {
    // The surface's bitmap was replaced or written by someone else: it no
    // longer shows the frame's drawing. A surface that takes a new bitmap
    // for each paint gets a frame of its own from now on.
    kept->showsDrawing = false;
    kept->copies.clear();
    if (kept->shared != target) kept->ownsPixels = true;
    kept->shared = nullptr;
  }
  if (!kept->ownsPixels && fits) {
    kept->shared = target;
  } else if (kept->pixels == nullptr) {
    kept->ownsPixels = true;
    kept->pixels.reset(new Pixel[static_cast<std::size_t>(width) * height]);
  }
  auto* bitmap = new Bitmap;
  bitmap->width = width;
  bitmap->height = height;
  bitmap->pixels = kept->framePixels();
  bitmap->kept = kept.get();
  restamp(*bitmap);
  kept->image = bitmap;
  kept->hold = kept;
  unsettledFrames.push_back(kept.get());
  ++counters.bitmapsCreated;
  return bitmap;
}

void deleteBitmap(Bitmap* bitmap) {
  if (bitmap == nullptr) return;
  if (KeptFrame* frame = bitmap->kept) {
    endKeptPaint(*frame);
    delete bitmap;
    ++counters.bitmapsDeleted;
    // The surface's own hold keeps the frame, when the surface still lives.
    frame->hold.reset();
    return;
  }
  settleReadersOf(*bitmap);
  if (bitmap->pixels != nullptr) {
    releasePixels(bitmap->pixels, static_cast<std::size_t>(bitmap->width) * bitmap->height);
  }
  delete bitmap;
  ++counters.bitmapsDeleted;
}

Surface* createCompatibleSurface(const Surface*) {
  ++counters.surfacesCreated;
  return new Surface;
}

void deleteSurface(Surface* surface) {
  if (surface == nullptr) return;
  delete surface;
  ++counters.surfacesDeleted;
}

Brush* createSolidBrush(ColourRef colour) {
  ++counters.brushesCreated;
  return new Brush{pixelOfColour(colour)};
}

void deleteBrush(Brush* brush) {
  if (brush == nullptr) return;
  delete brush;
  ++counters.brushesDeleted;
}

Bitmap* selectBitmap(Surface* surface, Bitmap* bitmap) {
  Bitmap* previous = surface->selected;
  surface->selected = bitmap;
  return previous;
}

void getBitmapSize(const Bitmap* bitmap, int* width, int* height) {
  *width = bitmap != nullptr ? bitmap->width : 0;
  *height = bitmap != nullptr ? bitmap->height : 0;
}

void setTextColour(Surface* surface, ColourRef colour) { surface->textColour = colour; }

void setBackgroundColour(Surface* surface, ColourRef colour) {
  if (surface != nullptr) surface->backgroundColour = pixelOfColour(colour);
}

void fillRect(Surface* surface, const Rect& rect, const Brush* brush) {
  if (surface == nullptr || surface->selected == nullptr || brush == nullptr) return;
  Bitmap& target = *surface->selected;
  DrawCall call;
  call.kind = DrawKind::Fill;
  call.box = intersection(rect, boundsOf(target));
  call.colour = brush->colour;
  draw(target, call, nullptr);
}

void bitBlt(Surface* destination, int x, int y, int width, int height, const Surface* source, int sourceX, int sourceY,
            RasterOp op) {
  if (destination == nullptr || source == nullptr || destination->selected == nullptr || source->selected == nullptr) {
    return;
  }
  Bitmap& to = *destination->selected;
  const Bitmap& from = *source->selected;
  if (isUnseen(from)) return;
  ClippedBlit blit{x, y, width, height, sourceX, sourceY};
  if (!clipBlit(to, from, blit)) return;
  settleSource(from);
  KeptFrame* frame = to.kept;
  if (frame != nullptr && frame->notes() && &from == &to) {
    // A frame read while it is drawn on: what is on its pixels now counts.
    settle(*frame);
    frame->direct = true;
  }
  DrawCall call;
  call.kind = DrawKind::Blit;
  call.op = op;
  call.box = Rect{blit.x, blit.y, blit.x + blit.width, blit.y + blit.height};
  call.x = blit.x;
  call.y = blit.y;
  call.width = blit.width;
  call.height = blit.height;
  call.sourceX = blit.sourceX;
  call.sourceY = blit.sourceY;
  call.source = nameOf(from);
  KeptFrame* copying = from.kept;
  if (copying == nullptr || op != RasterOp::SourceCopy || (frame != nullptr && frame->notes())) {
    draw(to, call, nullptr);
    return;
  }
  if (copying->shared == &to && call.x == call.sourceX && call.y == call.sourceY) {
    // The frame is drawn in the destination's own pixels already.
    return;
  }
  if (from.pixels == to.pixels) {
    // A frame shifted within the pixels it shares.
    const std::vector<Pixel> copy(from.pixels, from.pixels + static_cast<std::size_t>(from.width) * from.height);
    const Bitmap original{.width = from.width, .height = from.height, .pixels = const_cast<Pixel*>(copy.data())};
    call.source = nameOf(original);
    drawCall(to, call, nullptr, nullptr, call.box);
    noteChanged(to, call.box);
    framePixelsChanged(*copying, call.box);
    return;
  }
  // A kept frame copied onto another bitmap: when that bitmap holds one of
  // the frame's last copies, in the same place and untouched since, only
  // what changed on the frame since then is copied.
  const KeptFrame::Copy copy{nameOf(to), call.x, call.y, call.width, call.height, call.sourceX, call.sourceY};
  std::vector<KeptFrame::CopyRecord>& copies = copying->copies;
  const auto found = std::find_if(copies.begin(), copies.end(),
                                  [&](const KeptFrame::CopyRecord& record) { return record.copy == copy; });
  KeptFrame::CopyRecord record;
  if (found == copies.end()) {
    draw(to, call, nullptr);
  } else {
    record = std::move(*found);
    copies.erase(found);
    mergeRects(record.since);
    settleReadersOf(to);
    for (const Rect& changed : record.since) {
      const Rect area = intersection(translated(changed, call.x - call.sourceX, call.y - call.sourceY), call.box);
      if (isEmpty(area)) continue;
      drawCall(to, call, nullptr, nullptr, area);
      noteChanged(to, area);
      if (frame != nullptr) {
        noteSinceCopies(*frame, area);
        addChange(frame->changes, area);
      }
    }
  }
  // Copies that named `to` before this one show none of what it holds now.
  std::erase_if(copies, [&](const KeptFrame::CopyRecord& other) { return other.copy.target.bitmap == &to; });
  if (copies.size() >= KeptFrame::kMostCopies) copies.erase(copies.begin());
  record.copy = KeptFrame::Copy{nameOf(to), call.x, call.y, call.width, call.height, call.sourceX, call.sourceY};
  record.since.clear();
  copies.push_back(std::move(record));
}

void stretchBlt(Surface* destination, int x, int y, int width, int height, const Surface* source, int sourceX,
                int sourceY, int sourceWidth, int sourceHeight, RasterOp op) {
  if (destination == nullptr || source == nullptr || destination->selected == nullptr || source->selected == nullptr ||
      width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0) {
    return;
  }
  if (width == sourceWidth && height == sourceHeight) {
    // Nothing to scale: every destination pixel has exactly one source pixel.
    bitBlt(destination, x, y, width, height, source, sourceX, sourceY, op);
    return;
  }
  Bitmap& to = *destination->selected;
  const Bitmap& from = *source->selected;
  if (isUnseen(from)) return;
  settleSource(from);
  if (to.kept != nullptr && to.kept->notes() && &from == &to) {
    settle(*to.kept);
    to.kept->direct = true;
  }
  DrawCall call;
  call.kind = DrawKind::Stretch;
  call.op = op;
  call.box = intersection(Rect{x, y, x + width, y + height}, boundsOf(to));
  call.x = x;
  call.y = y;
  call.width = width;
  call.height = height;
  call.sourceX = sourceX;
  call.sourceY = sourceY;
  call.sourceWidth = sourceWidth;
  call.sourceHeight = sourceHeight;
  call.source = nameOf(from);
  draw(to, call, nullptr);
}

namespace {

// Draws `strokes` over their box, noted on a kept frame like any call.
void drawStrokes(Bitmap& target, Strokes& strokes) {
  DrawCall call;
  call.kind = DrawKind::Strokes;
  call.box = strokes.box;
  draw(target, call, &strokes);
}

}  // namespace

void paintStrokes(Surface* surface, int x, int y, const StrokePainter& paint) {
  if (surface == nullptr || surface->selected == nullptr || surface->selected->pixels == nullptr) return;
  Bitmap& target = *surface->selected;
  if (target.kept != nullptr && target.kept->notes()) {
    Strokes strokes = paintedStrokes(*surface, target, x, y, paint);
    drawStrokes(target, strokes);
    return;
  }
  settleReadersOf(target);
  paint(surface, x, y);
  // Where the painter wrote is not known: all of the bitmap may have changed.
  noteChanged(target, boundsOf(target));
  if (target.kept != nullptr) framePixelsChanged(*target.kept, boundsOf(target));
}

void paintInk(Surface* surface, int x, int y, const InkMask& ink, Pixel colour) {
  if (surface == nullptr || surface->selected == nullptr || surface->selected->pixels == nullptr) return;
  Bitmap& target = *surface->selected;
  const Rect place{x + ink.left, y + ink.top, x + ink.left + ink.width, y + ink.top + ink.height};
  Strokes strokes;
  strokes.box = intersection(place, boundsOf(target));
  if (isEmpty(strokes.box)) return;
  const int boxWidth = strokes.box.right - strokes.box.left;
  strokes.values.resize(static_cast<std::size_t>(boxWidth) * (strokes.box.bottom - strokes.box.top));
  strokes.painted.resize(strokes.values.size());
  for (int row = strokes.box.top; row < strokes.box.bottom; ++row) {
    const std::uint8_t* covered =
        ink.covered.data() + static_cast<std::size_t>(row - place.top) * ink.width + (strokes.box.left - place.left);
    const std::size_t at = static_cast<std::size_t>(row - strokes.box.top) * boxWidth;
    for (int column = 0; column < boxWidth; ++column) {
      strokes.painted[at + column] = covered[column];
      strokes.values[at + column] = covered[column] != 0 ? colour : 0;
    }
  }
  drawStrokes(target, strokes);
}

std::vector<Rect> takeChangedRects(Bitmap& bitmap) {
  std::vector<Rect> changed;
  changed.swap(bitmap.changed);
  mergeRects(changed);
  return changed;
}

bool takeKeptFrameChanges(const Surface& surface, std::vector<Rect>& changes) {
  changes.clear();
  if (surface.keptFrame == nullptr) return false;
  changes.swap(surface.keptFrame->changes);
  mergeRects(changes);
  return true;
}

void markBitmapWritten(Bitmap& bitmap, const Rect& rect) {
  settleReadersOf(bitmap);
  restamp(bitmap);
  const Rect area = intersection(rect, boundsOf(bitmap));
  if (!isEmpty(area)) noteChanged(bitmap, area);
}

namespace {

std::int64_t areaOf(const Rect& rect) {
  return isEmpty(rect) ? 0 : static_cast<std::int64_t>(rect.right - rect.left) * (rect.bottom - rect.top);
}

// Two rectangles that overlap or touch are sent as their bounding box when
// the box covers little that neither of them does: neighbouring tiles of one
// edge of the border run, or a tile's old and new place. The runs of two
// edges that meet in a corner are not, since their box would be most of the
// screen; nor are two small rectangles that only meet at a corner.
constexpr std::int64_t kMergeSlackPixels = 256;
bool worthMerging(const Rect& a, const Rect& b) {
  if (!overlapsOrTouches(a, b)) return false;
  const std::int64_t covered = areaOf(a) + areaOf(b) - areaOf(intersection(a, b));
  const std::int64_t wasted = areaOf(boundingBox(a, b)) - covered;
  return wasted <= covered / 4 + kMergeSlackPixels;
}

// Adds the parts of `rect` outside `hole` to `pieces`: the bands above and
// below the hole, and the parts beside it.
void addOutside(const Rect& rect, const Rect& hole, std::vector<Rect>& pieces) {
  const Rect cut = intersection(rect, hole);
  if (isEmpty(cut)) {
    pieces.push_back(rect);
    return;
  }
  if (rect.top < cut.top) pieces.push_back({rect.left, rect.top, rect.right, cut.top});
  if (cut.bottom < rect.bottom) pieces.push_back({rect.left, cut.bottom, rect.right, rect.bottom});
  if (rect.left < cut.left) pieces.push_back({rect.left, cut.top, cut.left, cut.bottom});
  if (cut.right < rect.right) pieces.push_back({cut.right, cut.top, rect.right, cut.bottom});
}

}  // namespace

void mergeRects(std::vector<Rect>& rects) {
  std::erase_if(rects, [](const Rect& rect) { return isEmpty(rect); });
  // Sorted by their left edges, a rectangle can only touch those after it
  // that start no further right than it ends. A merged box can reach a
  // rectangle neither of its parts touched, so passes go on until one
  // merges nothing.
  bool merged = true;
  while (merged) {
    merged = false;
    std::sort(rects.begin(), rects.end(), [](const Rect& a, const Rect& b) { return a.left < b.left; });
    static std::vector<std::uint8_t> gone;
    gone.assign(rects.size(), 0);
    for (std::size_t i = 0; i < rects.size(); ++i) {
      if (gone[i] != 0) continue;
      for (std::size_t j = i + 1; j < rects.size() && rects[j].left <= rects[i].right; ++j) {
        if (gone[j] != 0 || !worthMerging(rects[i], rects[j])) continue;
        rects[i] = boundingBox(rects[i], rects[j]);
        gone[j] = 1;
        merged = true;
      }
    }
    std::size_t kept = 0;
    for (std::size_t at = 0; at < rects.size(); ++at) {
      if (gone[at] == 0) rects[kept++] = rects[at];
    }
    rects.resize(kept);
  }
  // What still overlaps is cut apart, the larger rectangle kept whole, so
  // that no pixel is sent twice.
  std::stable_sort(rects.begin(), rects.end(), [](const Rect& a, const Rect& b) { return areaOf(a) > areaOf(b); });
  std::vector<Rect> apart;
  static std::vector<Rect> pieces;
  static std::vector<Rect> rest;
  for (const Rect& rect : rects) {
    pieces.assign(1, rect);
    for (const Rect& placed : apart) {
      if (!overlaps(placed, rect)) continue;
      rest.clear();
      for (const Rect& piece : pieces) addOutside(piece, placed, rest);
      pieces.swap(rest);
    }
    apart.insert(apart.end(), pieces.begin(), pieces.end());
  }
  std::sort(apart.begin(), apart.end(),
            [](const Rect& a, const Rect& b) { return a.top != b.top ? a.top < b.top : a.left < b.left; });
  rects.swap(apart);
}

const RasterCounters& rasterCounters() { return counters; }
