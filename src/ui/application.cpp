#include "ui/application.h"

#include <QFont>
#include <QSettings>
#include <QStyleFactory>

#include "db/tdb.h"
#include "ui/images.h"

void HandleException(const std::exception_ptr& AError) {
  TDB::ErrorHook(AError);
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // Cards are pixel designs (edits 21 pixels high, rows 22 apart): one style and a font of
  // a fixed pixel size keep them the same on every desktop and at every scale.
  setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QFont font;
  font.setFamilies(
      {QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
  font.setPixelSize(11);
  setFont(font);
  setWindowIcon(ProgramIcon());
  ApplyProgramLocale();
}

bool TApplication::notify(QObject* AReceiver, QEvent* AEvent) {
  try {
    return QApplication::notify(AReceiver, AEvent);
  } catch (...) {
    HandleException(std::current_exception());
    return false;
  }
}

QLocale ProgramLocale() {
  QSettings settings(QStringLiteral("Korvalen"), QStringLiteral("Korvalen"));
  const QString name = settings.value(QStringLiteral("Interface/Locale")).toString();
  return name.isEmpty() ? QLocale(QLocale::Russian, QLocale::Russia) : QLocale(name);
}

void ApplyProgramLocale(const QLocale& ALocale) {
  QLocale locale = ALocale;
  // Thousands separators would not read back through the conversions.
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  QLocale::setDefault(locale);
}
