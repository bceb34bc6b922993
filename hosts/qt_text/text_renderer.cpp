#include "hosts/qt_text/text_renderer.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include "platform/text.h"

namespace {

// About the pixel size of a Japanese system font; the families are tried in
// order and fontconfig supplies whatever exists when none of them does.
constexpr int kTextPixelSize = 16;
const QStringList kFontFamilies = {"IPAGothic", "IPAexGothic", "Noto Sans CJK JP", "VL Gothic", "TakaoGothic"};

const QFont& textFont() {
  static const QFont font = [] {
    QFont chosen;
    chosen.setFamilies(kFontFamilies);
    chosen.setPixelSize(kTextPixelSize);
    // A bitmap system font has no grey edges: every text pixel is either
    // untouched or the text colour.
    chosen.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::PreferMatch));
    chosen.setHintingPreference(QFont::PreferFullHinting);
    return chosen;
  }();
  return font;
}

// Draws the text with its top-left corner at (x, y) of `image`.
void drawTextOn(QImage& image, int x, int y, Pixel colour, const QString& text) {
  QPainter painter(&image);
  painter.setRenderHint(QPainter::TextAntialiasing, false);
  painter.setFont(textFont());
  painter.setPen(QColor::fromRgb(colour));
  const QFontMetrics metrics(textFont());
  painter.drawText(x, y + metrics.ascent(), text);
}

// The ink of a text, found by drawing it once in white on black with room
// all round. The font has no grey edges and its glyphs sit on whole pixels,
// so drawing the text anywhere else only moves this ink. Null when the ink
// reaches the edge of the room it was given, which no text of ours does.
std::unique_ptr<InkMask> measureInk(const QString& text) {
  const QFontMetrics metrics(textFont());
  const int margin = 2 * metrics.height();
  const int width = metrics.horizontalAdvance(text) + 2 * margin;
  const int height = metrics.height() + 2 * margin;
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::black);
  drawTextOn(image, margin, margin, 0xFFFFFFFFu, text);
  int left = width;
  int top = height;
  int right = 0;
  int bottom = 0;
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const Pixel*>(image.constScanLine(y));
    for (int x = 0; x < width; ++x) {
      if (row[x] != 0xFF000000u) {
        left = std::min(left, x);
        right = std::max(right, x + 1);
        top = std::min(top, y);
        bottom = std::max(bottom, y + 1);
      }
    }
  }
  auto ink = std::make_unique<InkMask>();
  if (right <= left) return ink;
  if (left == 0 || top == 0 || right == width || bottom == height) return nullptr;
  ink->left = left - margin;
  ink->top = top - margin;
  ink->width = right - left;
  ink->height = bottom - top;
  ink->covered.resize(static_cast<std::size_t>(ink->width) * ink->height);
  for (int y = top; y < bottom; ++y) {
    const auto* row = reinterpret_cast<const Pixel*>(image.constScanLine(y));
    for (int x = left; x < right; ++x) {
      ink->covered[static_cast<std::size_t>(y - top) * ink->width + (x - left)] = row[x] != 0xFF000000u ? 1 : 0;
    }
  }
  return ink;
}

}  // namespace

void renderTextWithQt(Surface* surface, int x, int y, const char* text, int length) {
  Bitmap& target = *surface->selected;
  if (target.pixels == nullptr) return;
  QImage image(reinterpret_cast<uchar*>(target.pixels), target.width, target.height,
               target.width * static_cast<int>(sizeof(Pixel)), QImage::Format_RGB32);
  drawTextOn(image, x, y, pixelOfColour(surface->textColour), decodeCp932(text, length));
}

// The texts drawn so far and their ink, for each thread that draws text. A
// saver draws a few dozen texts again and again; should a program draw
// ever new ones, the list starts again once it is this long.
constexpr std::size_t kMostKnownTexts = 512;

const InkMask* qtTextInk(const char* text, int length) {
  thread_local std::unordered_map<std::string, std::unique_ptr<InkMask>> known;
  std::string bytes(text, static_cast<std::size_t>(length));
  if (const auto found = known.find(bytes); found != known.end()) return found->second.get();
  if (known.size() >= kMostKnownTexts) known.clear();
  return known.emplace(std::move(bytes), measureInk(decodeCp932(text, length))).first->second.get();
}

namespace {

// The converter is opened once for each thread that draws text and stays
// open until the thread ends; no conversion is ever left half done in it.
struct Cp932Converter {
  iconv_t handle = iconv_open("UTF-16LE", "CP932");
  ~Cp932Converter() {
    if (opened()) iconv_close(handle);
  }
  bool opened() const { return handle != reinterpret_cast<iconv_t>(-1); }
};

}  // namespace

QString decodeCp932(const char* text, int length) {
  thread_local Cp932Converter cp932;
  if (!cp932.opened()) return QString::fromLatin1(text, length);
  iconv_t converter = cp932.handle;
  QString decoded;
  char* in = const_cast<char*>(text);
  std::size_t inLeft = static_cast<std::size_t>(length);
  while (inLeft > 0) {
    char16_t buffer[128];
    char* out = reinterpret_cast<char*>(buffer);
    std::size_t outLeft = sizeof buffer;
    const std::size_t result = iconv(converter, &in, &inLeft, &out, &outLeft);
    decoded.append(QString::fromUtf16(buffer, static_cast<qsizetype>((sizeof buffer - outLeft) / 2)));
    if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
      // An invalid or cut-off sequence: show a replacement mark and go on.
      decoded.append(QChar(QChar::ReplacementCharacter));
      ++in;
      --inLeft;
    }
  }
  return decoded;
}

void warnWhenNoJapaneseFont() {
  if (!QFontDatabase::families(QFontDatabase::Japanese).isEmpty()) return;
  std::fputs(
      "tazuneko: no installed font has Japanese glyphs, so the captions and the dialog show empty boxes; "
      "the Debian package fonts-ipafont-gothic brings one\n",
      stderr);
}

void installQtTextRenderer() {
  warnWhenNoJapaneseFont();
  setTextRenderer(renderTextWithQt, qtTextInk);
}

int& OffscreenQt::choosePlatform(int& argc) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  return argc;
}

OffscreenQt::OffscreenQt(int& argc, char** argv) : application_(choosePlatform(argc), argv) { installQtTextRenderer(); }
