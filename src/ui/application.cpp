#include "ui/application.h"

#include <QFont>
#include <QLibraryInfo>
#include <QSettings>
#include <QStyleFactory>
#include <QTranslator>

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
  InstallQtTranslations(this, ProgramLocale());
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

void InstallQtTranslations(QCoreApplication* AApp, const QLocale& ALocale) {
  auto* translator = new QTranslator(AApp);
  if (translator->load(ALocale, QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    AApp->installTranslator(translator);
    return;
  }
  delete translator;
  // Qt's own texts are English already; anything else means the package is missing.
  if (ALocale.language() != QLocale::English)
    qWarning(
        "Qt's translations for %s are not installed (package qt6-translations-l10n): "
        "standard menus and dialogs stay in English.",
        qPrintable(ALocale.name()));
}
