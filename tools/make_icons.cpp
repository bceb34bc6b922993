// Makes the program's icon from one picture of the gallery: the picture's
// white strokes on a black rounded square, as PNGs of the usual icon sizes.
//   make_icons PICTURE.png FOLDER SIZE...   writes FOLDER/SIZExSIZE/apps/tazuneko.png
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace {

// The part of the picture that is not black.
QRect strokesOf(const QImage& picture) {
  QRect box;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      if ((picture.pixel(x, y) & 0xFFFFFFu) != 0) box |= QRect(x, y, 1, 1);
    }
  }
  return box;
}

// Widens every stroke by `radius` pixels, so that thin lines survive being
// scaled down.
QImage thickened(const QImage& strokes, int radius) {
  QImage wide(strokes.size(), QImage::Format_ARGB32);
  wide.fill(Qt::transparent);
  for (int y = 0; y < strokes.height(); ++y) {
    for (int x = 0; x < strokes.width(); ++x) {
      if ((strokes.pixel(x, y) & 0xFFFFFFu) == 0) continue;
      for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
          const int px = x + dx;
          const int py = y + dy;
          if (px >= 0 && py >= 0 && px < wide.width() && py < wide.height()) wide.setPixel(px, py, 0xFFFFFFFFu);
        }
      }
    }
  }
  return wide;
}

QImage icon(const QImage& strokes, int size) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath square;
  const qreal corner = size / 6.0;
  square.addRoundedRect(QRectF(0, 0, size, size), corner, corner);
  painter.fillPath(square, Qt::black);

  // The picture fills four fifths of the square, keeping its proportions.
  const int room = std::max(1, size * 4 / 5);
  const double scale = static_cast<double>(room) / std::max(strokes.width(), strokes.height());
  QImage drawn;
  if (scale >= 1.0) {
    drawn = strokes.scaled(strokes.size() * static_cast<int>(scale), Qt::KeepAspectRatio, Qt::FastTransformation);
  } else {
    const int radius = static_cast<int>(0.5 / scale) - 1;
    const QSize target(std::max(1, static_cast<int>(strokes.width() * scale)),
                       std::max(1, static_cast<int>(strokes.height() * scale)));
    drawn = thickened(strokes, std::max(0, radius)).scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  painter.drawImage((size - drawn.width()) / 2, (size - drawn.height()) / 2, drawn);
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: make_icons PICTURE.png FOLDER SIZE...\n");
    return 2;
  }
  const QImage picture(QString::fromLocal8Bit(argv[1]));
  if (picture.isNull()) {
    std::fprintf(stderr, "make_icons: cannot read %s\n", argv[1]);
    return 1;
  }
  const QRect box = strokesOf(picture);
  if (box.isEmpty()) {
    std::fprintf(stderr, "make_icons: %s is all black\n", argv[1]);
    return 1;
  }
  const QImage strokes = picture.copy(box).convertToFormat(QImage::Format_ARGB32);
  for (int index = 3; index < argc; ++index) {
    const int size = std::atoi(argv[index]);
    const QString folder = QStringLiteral("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[2])).arg(size);
    if (size <= 0 || !QDir().mkpath(folder) || !icon(strokes, size).save(folder + QStringLiteral("/tazuneko.png"))) {
      std::fprintf(stderr, "make_icons: cannot write the %s icon into %s\n", argv[index], argv[2]);
      return 1;
    }
  }
  return 0;
}
