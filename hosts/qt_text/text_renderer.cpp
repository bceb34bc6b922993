#include "hosts/qt_text/text_renderer.h"

#include <iconv.h>

#include <cstdio>

#include <cerrno>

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

void renderText(Surface* surface, int x, int y, const char* text, int length) {
  Bitmap& target = *surface->selected;
  if (target.pixels == nullptr) return;
  QImage image(reinterpret_cast<uchar*>(target.pixels), target.width, target.height,
               target.width * static_cast<int>(sizeof(Pixel)), QImage::Format_RGB32);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::TextAntialiasing, false);
  painter.setFont(textFont());
  painter.setPen(QColor::fromRgb(pixelOfColour(surface->textColour)));
  const QFontMetrics metrics(textFont());
  painter.drawText(x, y + metrics.ascent(), decodeCp932(text, length));
}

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
  setTextRenderer(renderText);
}

int& OffscreenQt::choosePlatform(int& argc) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  return argc;
}

OffscreenQt::OffscreenQt(int& argc, char** argv) : application_(choosePlatform(argc), argv) { installQtTextRenderer(); }
