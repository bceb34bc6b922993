#include "platform/raster.h"

#include <algorithm>
#include <cstring>

namespace {

RasterCounters counters;

// One screen-sized pixel buffer kept back when its bitmap is released, so a
// frame image made and released in every paint does not cost a fresh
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

// The one place where a raster op meets a pixel.
inline Pixel applyRasterOp(RasterOp op, Pixel destination, Pixel source) {
  return op == RasterOp::SourceCopy ? source : (destination | source);
}

// The part of a (x, y, width, height) rectangle that lies inside both the
// destination and the source bitmap; false when nothing is left.
struct ClippedBlit {
  int x, y, width, height, sourceX, sourceY;
};

bool clipBlit(const Bitmap& destination, const Bitmap& source, ClippedBlit& blit) {
  if (blit.x < 0) { blit.sourceX -= blit.x; blit.width += blit.x; blit.x = 0; }
  if (blit.y < 0) { blit.sourceY -= blit.y; blit.height += blit.y; blit.y = 0; }
  if (blit.sourceX < 0) { blit.x -= blit.sourceX; blit.width += blit.sourceX; blit.sourceX = 0; }
  if (blit.sourceY < 0) { blit.y -= blit.sourceY; blit.height += blit.sourceY; blit.sourceY = 0; }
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

}  // namespace

Bitmap* createBitmap(int width, int height) {
  auto* bitmap = new Bitmap;
  bitmap->width = std::max(width, 0);
  bitmap->height = std::max(height, 0);
  const std::size_t count = static_cast<std::size_t>(bitmap->width) * bitmap->height;
  bitmap->pixels = count > 0 ? allocatePixels(count) : nullptr;
  ++counters.bitmapsCreated;
  return bitmap;
}

Bitmap* createCompatibleBitmap(const Surface*, int width, int height) { return createBitmap(width, height); }

void deleteBitmap(Bitmap* bitmap) {
  if (bitmap == nullptr) return;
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
  const int left = std::max(rect.left, 0);
  const int top = std::max(rect.top, 0);
  const int right = std::min(rect.right, target.width);
  const int bottom = std::min(rect.bottom, target.height);
  if (left >= right || top >= bottom) return;
  for (int y = top; y < bottom; ++y) {
    Pixel* row = target.pixels + static_cast<std::size_t>(y) * target.width;
    std::fill(row + left, row + right, brush->colour);
  }
}

void bitBlt(Surface* destination, int x, int y, int width, int height, const Surface* source,
            int sourceX, int sourceY, RasterOp op) {
  if (destination == nullptr || source == nullptr || destination->selected == nullptr ||
      source->selected == nullptr) {
    return;
  }
  const Bitmap& to = *destination->selected;
  const Bitmap& from = *source->selected;
  ClippedBlit blit{x, y, width, height, sourceX, sourceY};
  if (!clipBlit(to, from, blit)) return;
  for (int row = 0; row < blit.height; ++row) {
    Pixel* out = to.pixels + static_cast<std::size_t>(blit.y + row) * to.width + blit.x;
    const Pixel* in = from.pixels + static_cast<std::size_t>(blit.sourceY + row) * from.width + blit.sourceX;
    if (op == RasterOp::SourceCopy) {
      std::memcpy(out, in, sizeof(Pixel) * blit.width);
      continue;
    }
    for (int column = 0; column < blit.width; ++column) out[column] = applyRasterOp(op, out[column], in[column]);
  }
}

void stretchBlt(Surface* destination, int x, int y, int width, int height, const Surface* source,
                int sourceX, int sourceY, int sourceWidth, int sourceHeight, RasterOp op) {
  if (destination == nullptr || source == nullptr || destination->selected == nullptr ||
      source->selected == nullptr || width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0) {
    return;
  }
  if (width == sourceWidth && height == sourceHeight) {
    // Nothing to scale: every destination pixel has exactly one source pixel.
    bitBlt(destination, x, y, width, height, source, sourceX, sourceY, op);
    return;
  }
  const Bitmap& to = *destination->selected;
  const Bitmap& from = *source->selected;
  for (int row = 0; row < height; ++row) {
    const int outY = y + row;
    if (outY < 0 || outY >= to.height) continue;
    int firstRow, lastRow;
    sourceSpan(row, height, sourceHeight, firstRow, lastRow);
    for (int column = 0; column < width; ++column) {
      const int outX = x + column;
      if (outX < 0 || outX >= to.width) continue;
      int firstColumn, lastColumn;
      sourceSpan(column, width, sourceWidth, firstColumn, lastColumn);
      // The merged source pixels are ANDed: a line of black in any of them
      // keeps the destination pixel black.
      Pixel merged = 0xFFFFFFFFu;
      bool inside = false;
      for (int sy = sourceY + firstRow; sy < sourceY + lastRow; ++sy) {
        if (sy < 0 || sy >= from.height) continue;
        for (int sx = sourceX + firstColumn; sx < sourceX + lastColumn; ++sx) {
          if (sx < 0 || sx >= from.width) continue;
          merged &= from.pixels[static_cast<std::size_t>(sy) * from.width + sx];
          inside = true;
        }
      }
      if (!inside) continue;
      Pixel& out = to.pixels[static_cast<std::size_t>(outY) * to.width + outX];
      out = applyRasterOp(op, out, merged);
    }
  }
}

const RasterCounters& rasterCounters() { return counters; }
