/*
 * Draws the program's images in code rather than loading files. Each symbol is a painter callback
 * that Draw lays on a green rounded square on a 16-unit grid, rendered at each requested size for
 * 1x and 2x screens. Icon gathers those pixmaps into one QIcon. MainImage builds its list once, on
 * first call, in the order of TMainImage; ProgramIcon likewise builds its multi-size icon once.
 */
#include "ui/images.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <vector>

namespace {

const QColor kGreen(0x2e, 0x8b, 0x57);

// Draws one image on a square of ASize device pixels; coordinates are on a 16-unit grid.
QPixmap Draw(int ASize, qreal ARatio, const std::function<void(QPainter&)>& ASymbol) {
  // The pixmap has ASize * ARatio device pixels and carries the ratio, so a size of 16 at ratio
  // 2.0 is 32 x 32 pixels that Qt lays out as 16 x 16.
  QPixmap pixmap(qRound(ASize * ARatio), qRound(ASize * ARatio));
  pixmap.setDevicePixelRatio(ARatio);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // Maps the 16-unit grid onto ASize: at size 24, one unit is 1.5.
  p.scale(ASize / 16.0, ASize / 16.0);
  QPainterPath square;
  square.addRoundedRect(QRectF(0.5, 0.5, 15, 15), 3.5, 3.5);
  p.fillPath(square, kGreen);
  p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::white);
  // The symbol gets the painter already scaled, with a white pen and fill, and may change either,
  // as the dots drop the pen.
  ASymbol(p);
  return pixmap;
}

QIcon Icon(const std::function<void(QPainter&)>& ASymbol, std::initializer_list<int> ASizes) {
  QIcon icon;
  for (int size : ASizes)
    for (qreal ratio : {1.0, 2.0}) icon.addPixmap(Draw(size, ratio, ASymbol));
  return icon;
}

// An arrow pointing right, turned by AAngle degrees.
std::function<void(QPainter&)> Arrow(qreal AAngle) {
  return [AAngle](QPainter& p) {
    // Moving the origin to the square's centre makes the rotation turn about the middle; y grows
    // downward, so 90 points down and -90 up.
    p.translate(8, 8);
    p.rotate(AAngle);
    const QPointF head[] = {{4.5, 0}, {-0.5, -4.5}, {-0.5, 4.5}};
    p.drawPolygon(head, 3);
    p.drawLine(QPointF(-4.5, 0), QPointF(0, 0));
  };
}

std::vector<QIcon> MakeMainImages() {
  std::vector<QIcon> images;
  // The order must match TMainImage: index 0 is imLeft, drawn as the right arrow turned 180
  // degrees.
  images.push_back(Icon(Arrow(180), {16}));
  images.push_back(Icon(Arrow(0), {16}));
  images.push_back(Icon(Arrow(-90), {16}));
  images.push_back(Icon(Arrow(90), {16}));
  images.push_back(Icon(
      [](QPainter& p) {
        p.setPen(Qt::NoPen);
        for (qreal x : {4.0, 8.0, 12.0}) p.drawEllipse(QPointF(x, 8.5), 1.4, 1.4);
      },
      {16}));
  images.push_back(Icon(
      [](QPainter& p) {
        p.drawLine(QPointF(5, 5), QPointF(11, 11));
        p.drawLine(QPointF(11, 5), QPointF(5, 11));
      },
      {16}));
  return images;
}

}  // namespace

QIcon MainImage(int AIndex) {
  static const std::vector<QIcon> images = MakeMainImages();
  // at() throws std::out_of_range for an index outside 0..kMainImageCount - 1.
  return images.at(AIndex);
}

QIcon ProgramIcon() {
  static const QIcon icon = Icon(
      [](QPainter& p) {
        // A "K" of three strokes.
        p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(5, 3.5), QPointF(5, 12.5));
        p.drawLine(QPointF(11.5, 3.5), QPointF(5.5, 8.5));
        p.drawLine(QPointF(7.5, 7), QPointF(11.5, 12.5));
      },
      {16, 24, 32, 48, 64, 128});
  return icon;
}
