// Raster surfaces: 32-bit bitmaps, memory surfaces with a selected bitmap,
// solid brushes, fills and blits. Every pixel operation goes through one
// raster-op routine in raster.cpp, and every public call clips to the target.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// A pixel is 0xFFRRGGBB: red, green and blue in the low three bytes and the
// top byte always set, so a bitmap can be handed to an image library as
// opaque 32-bit RGB without a copy.
using Pixel = std::uint32_t;

constexpr Pixel kPixelOpaque = 0xFF000000u;

constexpr Pixel pixelFromRgb(int red, int green, int blue) {
  return kPixelOpaque | (static_cast<Pixel>(red & 0xFF) << 16) | (static_cast<Pixel>(green & 0xFF) << 8) |
         static_cast<Pixel>(blue & 0xFF);
}

// A colour value as the drawing calls take it: red in the lowest byte, green
// in the next, blue in the third.
using ColourRef = std::uint32_t;

constexpr ColourRef colourRef(int red, int green, int blue) {
  return (static_cast<ColourRef>(red) & 0xFF) | ((static_cast<ColourRef>(green) & 0xFF) << 8) |
         ((static_cast<ColourRef>(blue) & 0xFF) << 16);
}

// The pixel that shows a colour value.
constexpr Pixel pixelOfColour(ColourRef colour) {
  return pixelFromRgb(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool operator==(const Rect&) const = default;
};

// The pixels both rectangles hold; empty when they do not overlap.
inline Rect intersection(const Rect& a, const Rect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}
inline bool isEmpty(const Rect& rect) { return rect.left >= rect.right || rect.top >= rect.bottom; }

// A frame image kept from one paint to the next (see createCompatibleBitmap).
struct KeptFrame;

// Rows run top to bottom, each `width` pixels long with no padding.
struct Bitmap {
  int width = 0;
  int height = 0;
  Pixel* pixels = nullptr;
  // The raster calls' own bookkeeping, which the bitmap's owner leaves
  // alone. `stamp` takes a value never used before whenever the pixels
  // change; `changed` lists what the raster calls wrote since
  // takeChangedRects last emptied it; `kept` marks a kept frame's image.
  std::uint64_t stamp = 0;
  std::vector<Rect> changed{};
  KeptFrame* kept = nullptr;
};

// A memory drawing surface. What is drawn on it lands in its selected bitmap;
// with no bitmap selected, drawing does nothing.
struct Surface {
  Bitmap* selected = nullptr;
  ColourRef textColour = 0;
  // The picture's background colour: a host that shows the picture on a
  // larger area fills the rest of that area with it.
  Pixel backgroundColour = kPixelOpaque;
  // The frame image that paints made compatible with this surface keep
  // between them.
  mutable std::shared_ptr<KeptFrame> keptFrame;
  // Set while nobody can see what is painted here (the window is covered or
  // unmapped): a frame made compatible with the surface then draws nothing,
  // and the next seen paint draws what differs from the last seen one.
  bool unseen = false;
};

struct Brush {
  Pixel colour = kPixelOpaque;
};

enum class RasterOp {
  SourceCopy,   // destination = source
  SourcePaint,  // destination = destination OR source
};

// Objects. Every object made here is released by its own delete call.
Bitmap* createBitmap(int width, int height);
// A bitmap for one paint's frame. Its pixels are kept with `surface` when the
// bitmap is released, and the next one of the same size gets them back.
// While such a frame is drawn on, the raster calls only note what is drawn;
// when the frame is first read (blitted from) or released, they compare the
// notes with the previous paint's and draw only the rectangles where the two
// differ, so that every pixel ends as drawing it all afresh would leave it.
// A blit of the whole frame onto the bitmap that took the previous paint's
// frame copies only what changed since. For an unseen surface the frame has
// no pixels: every call on it, or copying from it, does nothing.
Bitmap* createCompatibleBitmap(const Surface* surface, int width, int height);
void deleteBitmap(Bitmap* bitmap);
Surface* createCompatibleSurface(const Surface* surface);
void deleteSurface(Surface* surface);
Brush* createSolidBrush(ColourRef colour);
void deleteBrush(Brush* brush);

// Makes `bitmap` the surface's target and returns the one it replaces.
Bitmap* selectBitmap(Surface* surface, Bitmap* bitmap);
// The bitmap's own width and height.
void getBitmapSize(const Bitmap* bitmap, int* width, int* height);

void setTextColour(Surface* surface, ColourRef colour);
void setBackgroundColour(Surface* surface, ColourRef colour);

void fillRect(Surface* surface, const Rect& rect, const Brush* brush);

// Copies or ORs the source rectangle at (sourceX, sourceY) onto the
// destination rectangle at (x, y), both `width` x `height`.
void bitBlt(Surface* destination, int x, int y, int width, int height, const Surface* source, int sourceX, int sourceY,
            RasterOp op);

// Scales the source rectangle onto the destination rectangle with the
// default stretch mode: when a destination column or row stands for several
// source ones, it is white only where all of them are white (white pixels are
// ANDed, so black lines survive a squeeze); when it stands for less than one,
// source columns and rows repeat.
void stretchBlt(Surface* destination, int x, int y, int width, int height, const Surface* source, int sourceX,
                int sourceY, int sourceWidth, int sourceHeight, RasterOp op);

// Calls `paint` to draw straight into the pixels of a surface's bitmap:
// `paint` is given a surface and the point (x, y) to draw at, and writes
// nothing but the strokes of what it draws, in colours that do not depend on
// what lies beneath. On a kept frame the strokes are taken from a scratch
// bitmap and noted like any other drawing.
using StrokePainter = std::function<void(Surface* surface, int x, int y)>;
void paintStrokes(Surface* surface, int x, int y, const StrokePainter& paint);

// Pixels painted in one colour, as a text's strokes are: `covered` holds
// width x height flags, row by row, for the pixels from (left, top) of the
// place the ink is painted at.
struct InkMask {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> covered;
};
// Paints the pixels `ink` covers, with its place at (x, y), in `colour`,
// clipped to the surface's bitmap; what lies between them stays. On a kept
// frame it is noted like any other drawing.
void paintInk(Surface* surface, int x, int y, const InkMask& ink, Pixel colour);

// The rectangles of `bitmap` that raster calls have written since the last
// call, none overlapping another; the list starts again empty.
std::vector<Rect> takeChangedRects(Bitmap& bitmap);
// The rectangles of the frame kept with `surface` whose pixels its paints
// changed since the last call, none overlapping another: every pixel where
// the frame differs from what it showed then. False, with no rectangles,
// when the surface keeps no frame.
bool takeKeptFrameChanges(const Surface& surface, std::vector<Rect>& changes);
// Says that the owner wrote `rect` of the bitmap's pixels itself, so that
// the raster calls do not take them for what they wrote last.
void markBitmapWritten(Bitmap& bitmap, const Rect& rect);
// Merges rectangles that overlap or touch into their bounding boxes where a
// box covers little more than its parts, and cuts what still overlaps apart,
// so that the list covers the same pixels or a few more, none of them twice.
void mergeRects(std::vector<Rect>& rects);

// Owning handles of the drawing objects: each releases its object through
// the object's own delete call.
struct SurfaceRelease {
  void operator()(Surface* surface) const { deleteSurface(surface); }
};
struct BitmapRelease {
  void operator()(Bitmap* bitmap) const { deleteBitmap(bitmap); }
};
struct BrushRelease {
  void operator()(Brush* brush) const { deleteBrush(brush); }
};
using SurfaceHandle = std::unique_ptr<Surface, SurfaceRelease>;
using BitmapHandle = std::unique_ptr<Bitmap, BitmapRelease>;
using BrushHandle = std::unique_ptr<Brush, BrushRelease>;

// Counts of the bitmaps made and released since the program started; the
// leak checks of the tests read them.
struct RasterCounters {
  long bitmapsCreated = 0;
  long bitmapsDeleted = 0;
  long surfacesCreated = 0;
  long surfacesDeleted = 0;
  long brushesCreated = 0;
  long brushesDeleted = 0;
};
const RasterCounters& rasterCounters();
