#pragma once
// The pictures of the gnome: the running and the waving frames of the status overlay and the
// figure of the retired-site notice, drawn from the SVG files compiled into the program.
#include <QImage>
#include <QSize>
#include <QString>

#include <vector>

constexpr int kRunFrameCount = 17;
constexpr QSize kRunFrameSize{110, 128};
constexpr int kWaveFrameCount = 10;
constexpr QSize kWaveFrameSize{97, 128};
constexpr QSize kTellPictureSize{148, 196};

// Renders one SVG resource into a 32-bit image with alpha of exactly `size`, on a fully
// transparent background. A resource that cannot be read gives a transparent image of that
// size, so a frame list always has its full length.
QImage RenderSvgFrame(const QString& resource, QSize size);

// Frames 0 to 16 of the running figure and 0 to 9 of the waving figure; drawn once and
// shared afterwards.
const std::vector<QImage>& GnomeRunFrames();
const std::vector<QImage>& GnomeWaveFrames();
const QImage& GnomeTellPicture();
