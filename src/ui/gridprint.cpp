#include "ui/gridprint.h"

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QWidget>
#include <algorithm>

#include "db/errors.h"
#include "db/tdb.h"
#include "ui/tblmodel.h"

namespace {

// Screen widths are in pixels of a 96 dpi screen.
constexpr int kScreenDpi = 96;

QFont PrintFont(int APointSize, bool ABold) {
  QFont font = QApplication::font();
  font.setPointSize(APointSize);
  font.setBold(ABold);
  return font;
}

// The first two lines of every page: the caption, then the user left and the date right.
int PaintHeader(QPainter& APainter, const TPageHeader& AHeader, const QFont& ATitle,
                const QFont& AFont, int AWidth) {
  APainter.setFont(ATitle);
  const int titleHeight = QFontMetrics(ATitle, APainter.device()).height();
  APainter.drawText(QRect(0, 0, AWidth, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                    AHeader.Caption);
  APainter.setFont(AFont);
  const int lineHeight = QFontMetrics(AFont, APainter.device()).height();
  const QRect line(0, titleHeight, AWidth, lineHeight);
  APainter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                    QStringLiteral("Пользователь: ") + AHeader.User);
  APainter.drawText(line, Qt::AlignRight | Qt::AlignVCenter,
                    AHeader.Date.toString(QStringLiteral("dd.MM.yyyy")));
  return titleHeight + lineHeight * 3 / 2;
}

bool IsTextColumn(TFldType AFldType) {
  return !IsNumberColumn(AFldType) && AFldType != ftDate;
}

// A caption of a column reached through references ("Клиент>Название") may break after each
// ">" as well as at its blanks.
QString WrappableCaption(const QString& ACaption) {
  return QString(ACaption).replace(u'>', QStringLiteral(">\u200B"));
}

// A printer refuses to start when it cannot open its PDF file or reach the print system.
void BeginPrint(QPainter& APainter, QPrinter& APrinter) {
  if (APainter.begin(&APrinter)) return;
  if (!APrinter.outputFileName().isEmpty())
    RaiseExceptionPos(QStringLiteral("Не удалось записать файл \"%1\".")
                          .arg(QDir::toNativeSeparators(APrinter.outputFileName())));
  RaiseExceptionPos(QStringLiteral("Не удалось начать печать."));
}

QRect PrintableArea(const QPrinter& APrinter) {
  return QRect(QPoint(0, 0), APrinter.pageLayout().paintRectPixels(APrinter.resolution()).size());
}

}  // namespace

TPageHeader CurrentPageHeader(const QString& ACaption) {
  return {ACaption, DB ? DB->CurrentUserName : QString(), QDate::currentDate()};
}

TGridPages::TGridPages(const TGridData& AData, const TPageHeader& AHeader, QPrinter& APrinter)
    : FData(AData),
      FHeader(AHeader),
      FPage(PrintableArea(APrinter)),
      FFont(PrintFont(9, false)),
      FBold(PrintFont(9, true)),
      FTitle(PrintFont(13, true)) {
  auto height = [&](const QFont& AFont) { return QFontMetrics(AFont, &APrinter).height(); };
  FLineHeight = height(FFont);
  FRowHeight = FLineHeight * 13 / 10;
  FTop = height(FTitle) + FLineHeight * 3 / 2;
  // Widths on screen in the screen font's characters, then in the printer font's.
  const qreal screenChar = std::max(1, QFontMetrics(QApplication::font()).averageCharWidth());
  const qreal printChar = QFontMetrics(FFont, &APrinter).averageCharWidth();
  // Dates and numbers are never cut: their columns are at least as wide as their widest value.
  const QFontMetrics metrics(FFont, &APrinter);
  const int pad = std::max(1, FLineHeight / 5);
  int total = 0;
  for (std::size_t c = 0; c < AData.Columns().size(); ++c) {
    const TGridColumn& column = AData.Columns()[c];
    int width = qRound(column.Width * printChar / screenChar);
    if (IsNumberColumn(column.FldType) || column.FldType == ftDate)
      for (int r = 0; r < AData.RowCount(); ++r)
        width = std::max(width, metrics.horizontalAdvance(
                                    CellText(AData.Value(r, static_cast<int>(c)), column.FldType)) +
                                    2 * pad + 1);
    FWidths.push_back(std::max(1, width));
    total += FWidths.back();
  }
  if (total > FPage.width()) {
    // Too wide for the page: texts give up their room first, dates and numbers only when they
    // alone are too wide.
    int fixed = 0;
    for (std::size_t c = 0; c < FWidths.size(); ++c)
      if (!IsTextColumn(AData.Columns()[c].FldType)) fixed += FWidths[c];
    const int texts = total - fixed;
    const bool textsOnly = texts > 0 && fixed < FPage.width() * 2 / 3;
    for (std::size_t c = 0; c < FWidths.size(); ++c) {
      int& width = FWidths[c];
      if (textsOnly && IsTextColumn(AData.Columns()[c].FldType))
        width = std::max(1, static_cast<int>(qint64(width) * (FPage.width() - fixed) / texts));
      else if (!textsOnly)
        width = std::max(1, static_cast<int>(qint64(width) * FPage.width() / total));
    }
  }
  // Captions wrap onto as many lines as the longest needs, three at most.
  const QFontMetrics bold(FBold, &APrinter);
  int lines = 1;
  for (std::size_t c = 0; c < FWidths.size(); ++c) {
    const QRect need =
        bold.boundingRect(QRect(0, 0, std::max(1, FWidths[c] - 2 * pad), 100000), Qt::TextWordWrap,
                          WrappableCaption(AData.Columns()[c].Caption));
    lines = std::max(lines, std::min(3, (need.height() + bold.height() - 1) / bold.height()));
  }
  FHeaderHeight = FRowHeight + (lines - 1) * bold.height();
  // Header block, caption row, rows, and a line for the page number at the foot.
  const int room = FPage.height() - FTop - FHeaderHeight - FRowHeight;
  FRowsPerPage = std::max(1, room / std::max(1, FRowHeight));
}

int TGridPages::PageCount() const {
  return std::max(1, (FData.RowCount() + FRowsPerPage - 1) / FRowsPerPage);
}

void TGridPages::PaintPage(QPainter& APainter, int APage) const {
  PaintHeader(APainter, FHeader, FTitle, FFont, FPage.width());
  const auto& columns = FData.Columns();
  const int pad = std::max(1, FLineHeight / 5);
  int tableWidth = 0;
  for (int width : FWidths) tableWidth += width;
  QPen gridPen(QColor(128, 128, 128));
  gridPen.setWidth(std::max(1, FLineHeight / 40));
  const QPen textPen(Qt::black);
  auto paintRow = [&](int AY, const std::function<QString(int)>& AText, bool AHeaderRow) {
    int x = 0;
    const int rowHeight = AHeaderRow ? FHeaderHeight : FRowHeight;
    if (AHeaderRow) APainter.fillRect(QRect(0, AY, tableWidth, rowHeight), QColor(230, 230, 230));
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const QRect cell(x, AY, FWidths[c], rowHeight);
      APainter.setPen(gridPen);
      APainter.drawRect(cell);
      APainter.setPen(textPen);
      const QRect inner = cell.adjusted(pad, 0, -pad, 0);
      if (AHeaderRow) {
        APainter.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                          WrappableCaption(AText(static_cast<int>(c))));
      } else {
        const int align = IsNumberColumn(columns[c].FldType) ? Qt::AlignRight | Qt::AlignVCenter
                                                             : Qt::AlignLeft | Qt::AlignVCenter;
        APainter.drawText(inner, align,
                          APainter.fontMetrics().elidedText(AText(static_cast<int>(c)),
                                                            Qt::ElideRight, inner.width()));
      }
      x += FWidths[c];
    }
  };
  APainter.save();
  APainter.setFont(FBold);
  paintRow(
      FTop, [&](int AColumn) { return columns[static_cast<std::size_t>(AColumn)].Caption; }, true);
  APainter.setFont(FFont);
  const int first = APage * FRowsPerPage;
  const int last = std::min(FData.RowCount(), first + FRowsPerPage);
  for (int r = first; r < last; ++r) {
    const int y = FTop + FHeaderHeight + FRowHeight * (r - first);
    paintRow(
        y,
        [&](int AColumn) {
          return CellText(FData.Value(r, AColumn),
                          columns[static_cast<std::size_t>(AColumn)].FldType);
        },
        false);
  }
  APainter.restore();
  APainter.setFont(FFont);
  APainter.drawText(QRect(0, FPage.height() - FLineHeight, FPage.width(), FLineHeight),
                    Qt::AlignRight | Qt::AlignVCenter,
                    QStringLiteral("Страница %1 из %2").arg(APage + 1).arg(PageCount()));
}

void PrintGridPages(const TGridData& AData, const TPageHeader& AHeader, QPrinter& APrinter) {
  TGridPages pages(AData, AHeader, APrinter);
  QPainter painter;
  BeginPrint(painter, APrinter);
  for (int page = 0; page < pages.PageCount(); ++page) {
    if (page > 0 && !APrinter.newPage())
      RaiseExceptionPos(QStringLiteral("Не удалось начать новую страницу печати."));
    pages.PaintPage(painter, page);
  }
  if (!painter.end()) RaiseExceptionPos(QStringLiteral("Не удалось завершить печать."));
}

void PaintWidgetPage(QPainter& APainter, QRect AArea, int ADpi, QWidget& AContent,
                     const TPageHeader& AHeader) {
  const int top =
      PaintHeader(APainter, AHeader, PrintFont(13, true), PrintFont(9, false), AArea.width());
  // The widget's pixels at their size on a screen, smaller when the page is too small.
  const qreal dpiScale = qreal(ADpi) / kScreenDpi;
  const QSize size = AContent.size();
  const qreal scale = std::min({dpiScale, qreal(AArea.width()) / std::max(1, size.width()),
                                qreal(AArea.height() - top) / std::max(1, size.height())});
  // Widgets lay their texts out for the screen: they are drawn into a picture of three times
  // the screen's resolution, which the page then shows at the widget's size.
  constexpr int kSharpness = 3;
  QImage picture(size * kSharpness, QImage::Format_ARGB32_Premultiplied);
  picture.setDevicePixelRatio(kSharpness);
  picture.fill(Qt::white);
  AContent.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
  APainter.drawImage(QRectF(0, top, size.width() * scale, size.height() * scale), picture);
}

void PrintWidgetPage(QWidget& AContent, const TPageHeader& AHeader, QPrinter& APrinter) {
  QPainter painter;
  BeginPrint(painter, APrinter);
  PaintWidgetPage(painter, PrintableArea(APrinter), APrinter.resolution(), AContent, AHeader);
  if (!painter.end()) RaiseExceptionPos(QStringLiteral("Не удалось завершить печать."));
}
