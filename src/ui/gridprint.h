#pragma once

#include <QDate>
#include <QFont>
#include <QRect>
#include <QString>

#include "ui/griddata.h"

class QPainter;
class QPrinter;
class QWidget;

// What every printed page carries at its top: the window's caption, the user and the date.
struct TPageHeader {
  QString Caption;
  QString User;
  QDate Date;
};
// The header of a page printed now by the user logged in.
TPageHeader CurrentPageHeader(const QString& ACaption);

// The pages of a printed grid: the page header, the row of column captions (wrapped, repeated on
// every page) and as many rows as fit. A column is as wide for the printer's font as it is on
// screen for the screen's, so what fits on screen fits on paper; the columns shrink to the
// page's width when they are wider. Works in the device's pixels.
class TGridPages {
 public:
  // Laid out on APrinter's printable area.
  TGridPages(const TGridData& AData, const TPageHeader& AHeader, QPrinter& APrinter);

  int RowsPerPage() const { return FRowsPerPage; }
  int PageCount() const;
  // Paints page APage (from 0) with APainter's origin at the printable area's corner.
  void PaintPage(QPainter& APainter, int APage) const;

 private:
  const TGridData& FData;
  TPageHeader FHeader;
  QRect FPage;
  QFont FFont, FBold, FTitle;
  int FLineHeight = 0, FRowHeight = 0, FHeaderHeight = 0, FTop = 0, FRowsPerPage = 1;
  std::vector<int> FWidths;
};

// Prints every fetched row of AData on APrinter, page after page.
void PrintGridPages(const TGridData& AData, const TPageHeader& AHeader, QPrinter& APrinter);
// Paints AContent as it is shown (a card's record) under the page header on APainter, whose
// device has ADpi and the printable area AArea; shrunk to the page when it is larger.
void PaintWidgetPage(QPainter& APainter, QRect AArea, int ADpi, QWidget& AContent,
                     const TPageHeader& AHeader);
// Prints AContent on one page of APrinter.
void PrintWidgetPage(QWidget& AContent, const TPageHeader& AHeader, QPrinter& APrinter);
