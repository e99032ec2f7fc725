/*
 * Builds the about text from two session queries and shows it in a modal message box. SessionValue
 * runs one statement and returns the first field of the first row, or an empty Variant when there
 * is none. AboutText keeps fixed fallback texts for the engine and the user when there is no
 * connection or no logged-in user.
 */
#include "app/aboutdlg.h"

#include <QDir>
#include <QMessageBox>

#include "db/tdb.h"
#include "ui/dialogs.h"
#include "ui/images.h"

namespace {

Variant SessionValue(const QString& ASql, const Variant& AUserId = Variant()) {
  auto s = DB->CreateIBSQLS();
  s->SetSql(ASql);
  // USR_ID is bound only when a user id is passed; the default Variant is unassigned.
  if (AUserId.isAssigned()) s->SetParam(QStringLiteral("USR_ID"), AUserId);
  s->ExecQuery();
  return s->Eof() ? Variant() : s->Field(0);
}

}  // namespace

QString AboutText() {
  QString engine = QStringLiteral("нет подключения");
  QString user = QStringLiteral("вход не выполнен");
  if (DB->Connected()) {
    engine = QStringLiteral("Firebird ") +
             SessionValue(QStringLiteral("select rdb$get_context('SYSTEM', 'ENGINE_VERSION') "
                                         "from rdb$database"))
                 .toString();
    // A user id of 0 leaves the "not logged in" text.
    if (DB->CurrentUserId != 0) {
      const QString login = SessionValue(QStringLiteral("select USR_LOGIN from USR "
                                                        "where USR_ID = :USR_ID"),
                                         DB->CurrentUserId)
                                .toString();
      user = DB->CurrentUserName + QStringLiteral(" (") + login + QStringLiteral(")");
    }
  }
  return QStringLiteral("Платформа Korvalen\nВерсия ") + QStringLiteral(KORVALEN_VERSION) +
         QStringLiteral("\n\nСервер базы данных: ") + engine +
         QStringLiteral("\nФайл базы данных: ") + QDir::toNativeSeparators(DB->DatabaseName()) +
         QStringLiteral("\nПользователь: ") + user;
}

void ShowAbout(QWidget* AParent) {
  QMessageBox box(AParent);
  box.setWindowTitle(QStringLiteral("О программе"));
  box.setIconPixmap(ProgramIcon().pixmap(48, 48));
  box.setText(AboutText());
  box.setStandardButtons(QMessageBox::Ok);
  // Lets the text be selected and copied.
  box.setTextInteractionFlags(Qt::TextSelectableByMouse);
  CenterFormOnControl(nullptr, &box);
  ExecModal(box);
}
