// The gnome's frames, drawn from resources/animations (made by make_frames.py there).
#include "uMain_frames.h"

#include <QPainter>
#include <QSvgRenderer>

// Outside any namespace, as the resource initialiser requires.
static void InitAnimationResources() { Q_INIT_RESOURCE(animations); }

QImage RenderSvgFrame(const QString& resource, QSize size) {
  QImage frame(size, QImage::Format_ARGB32);
  // A QImage of this format starts with undefined pixels, so this fill is what shows wherever a
  // render leaves the image untouched.
  frame.fill(Qt::transparent);
  QSvgRenderer renderer(resource);
  if (renderer.isValid()) {
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::Antialiasing);
    // The target is the whole image rectangle, so the drawing is fitted to `size` rather than
    // drawn at the SVG's own size.
    renderer.render(&painter, QRectF(0, 0, size.width(), size.height()));
  }
  return frame;
}

namespace {

std::vector<QImage> RenderFrames(const QString& pattern, int count, int digits, QSize size) {
  InitAnimationResources();
  std::vector<QImage> frames;
  frames.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
    frames.push_back(RenderSvgFrame(pattern.arg(i, digits, 10, QLatin1Char('0')), size));
  return frames;
}

}  // namespace

const std::vector<QImage>& GnomeRunFrames() {
  // Rendered on the first call only. The language runs a local static's initialiser once, even
  // when two threads call at the same time.
  static const std::vector<QImage> frames = RenderFrames(
      QStringLiteral(":/animations/run_%1.svg"), kRunFrameCount, 2, kRunFrameSize);
  return frames;
}

const std::vector<QImage>& GnomeWaveFrames() {
  static const std::vector<QImage> frames = RenderFrames(
      QStringLiteral(":/animations/wave_%1.svg"), kWaveFrameCount, 1, kWaveFrameSize);
  return frames;
}

const QImage& GnomeTellPicture() {
  static const QImage picture = [] {
    InitAnimationResources();
    return RenderSvgFrame(QStringLiteral(":/animations/tell.svg"), kTellPictureSize);
  }();
  return picture;
}
