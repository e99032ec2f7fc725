// korvalen-screenshots <folder>: makes a demo database in a temporary folder and writes pictures
// of the login card and of the card of every demo object, for a new and an existing record, as
// PNG files named after the window and the case. Renders offscreen when no display is set.
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include "app/mainform.h"
#include "app/registrations.h"
#include "db/fbclient.h"
#include "db/newdb.h"
#include "db/tdb.h"
#include "db/utils.h"
#include "layouts/card.h"
#include "meta/obj.h"
#include "sql/filter.h"
#include "ui/application.h"
#include "ui/dialogs.h"
#include "ui/tblmodel.h"
#include "ui/wincard.h"
#include "ui/windet.h"
#include "ui/wintbl.h"

namespace {

QString PasswordOf(const QString& ALogin) {
  return QStringLiteral("shot-") + ALogin;
}

class TTour {
 public:
  explicit TTour(const QString& AFolder) : FFolder(AFolder) {}

  void Save(QWidget& AWindow, const QString& AName) {
    AWindow.show();
    AWindow.activateWindow();
    QApplication::processEvents();
    const QString path = FFolder.filePath(AName + QStringLiteral(".png"));
    if (!AWindow.grab().save(path)) throw Exception(QStringLiteral("Cannot write ") + path);
    QTextStream(stdout) << path << "\n";
  }

  // The user's card of AObj for a new record and for its first record.
  void Cards(QWidget& AOwner, TObj* AObj, const QString& ASuffix = QString()) {
    for (const bool isNew : {true, false}) {
      auto card = CreateWinCard(&AOwner, &AOwner, AObj);
      card->Init();
      if (isNew) {
        card->InitDefaultValues(nullptr, Variant::Null());
      } else {
        const Variant id = FirstId(AObj);
        if (id.isNull()) continue;
        card->SetRecId(static_cast<int>(id.toInt()));
      }
      Save(*card, QStringLiteral("card-%1-%2%3")
                      .arg(AObj->Table().toLower(),
                           isNew ? QStringLiteral("new") : QStringLiteral("existing"), ASuffix));
    }
  }

  // The card of AObj's first record once with each of its detail tabs in front.
  void Tabs(QWidget& AOwner, TObj* AObj) {
    auto card = CreateWinCard(&AOwner, &AOwner, AObj);
    card->Init();
    card->SetRecId(static_cast<int>(FirstId(AObj).toInt()));
    if (!card->WinDetBook || !card->WinDetBook->pc) return;
    QTabWidget* pc = card->WinDetBook->pc;
    for (int i = 0; i < pc->count(); ++i) {
      pc->setCurrentIndex(i);
      Save(*card, QStringLiteral("card-%1-tab%2").arg(AObj->Table().toLower()).arg(i + 1));
    }
  }

  // The grid of AObj filtered through its filter form: AField containing AText.
  void FilteredGrid(QWidget& AOwner, TObj* AObj, const char* AField, const QString& AText) {
    TWinTbl grid(&AOwner, nullptr);
    grid.resize(900, 420);
    grid.InitByUser(AObj, nullptr, DB->CurrentUserId, true);
    grid.Open();
    Save(grid, QStringLiteral("grid-%1").arg(AObj->Table().toLower()));
    SetModalRunner([&](QDialog& AForm) {
      auto* edit = AForm.findChild<QLineEdit*>(QString::fromLatin1(AField));
      auto* ok = AForm.findChild<QPushButton*>(QStringLiteral("btOk"));
      if (!edit || !ok) return AForm.exec();
      edit->setText(AText);
      Save(AForm, QStringLiteral("filter-%1").arg(AObj->Table().toLower()));
      ok->click();
      return AForm.result();
    });
    grid.btFilterClick();
    SetModalRunner({});
    grid.SetRecId(grid.Model->Count() > 0 ? grid.Model->RecIdAt(0) : Variant::Null());
    Save(grid, QStringLiteral("grid-%1-filtered").arg(AObj->Table().toLower()));
  }

 private:
  static Variant FirstId(TObj* AObj) {
    auto s = DB->CreateIBSQLS();
    s->SetSql(QStringLiteral("select min(%1) from %2").arg(AObj->PKFld->Field(), AObj->Table()));
    s->ExecQuery();
    return s->Eof() ? Variant::Null() : s->Field(0);
  }

  QDir FFolder;
};

void Run(const QString& AFolder) {
  QTemporaryDir temp;
  const QString database = temp.filePath(QStringLiteral("base.fdb"));
  CreateInitialDatabase(database, PasswordOf);
  TTour tour(AFolder);
  RegisterWindowClasses();
  TMainForm form(database);
  form.resize(900, 640);
  // The login card is pictured once empty and filled in, then logs in as the administrator.
  SetModalRunner([&](QDialog& ADialog) {
    auto* ok = ADialog.findChild<QPushButton*>(QStringLiteral("btOk"));
    auto* password = ADialog.findChild<QLineEdit*>(QStringLiteral("USR_PAS"));
    if (!ok || !password) return ADialog.exec();
    tour.Save(ADialog, QStringLiteral("login-auth"));
    password->setText(PasswordOf(QStringLiteral("zuvard")));
    tour.Save(ADialog, QStringLiteral("login-auth-filled"));
    ok->click();
    return ADialog.result();
  });
  form.show();
  QTimer* tmr = form.findChild<QTimer*>(QStringLiteral("tmr"));
  while (tmr->isActive()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  SetModalRunner({});
  if (!form.Inited()) throw Exception(QStringLiteral("The login failed."));
  tour.Save(form, QStringLiteral("main-window"));
  for (int i = 0; i < DB->ObjList->Count(); ++i) {
    TObj* obj = DB->ObjList->Items(i);
    if (!obj->Meta()) tour.Cards(form, obj);
  }
  TObj* deal = DB->ObjList->GetObjByTable(QStringLiteral("DEAL"));
  tour.Tabs(form, deal);
  tour.FilteredGrid(form, deal, "DEAL_NUM", QStringLiteral("/01"));
  // Read-only cards: the head of sales may read currencies but not change them.
  if (!DB->Login(QStringLiteral("sokolova"), MD5Hex(PasswordOf(QStringLiteral("sokolova")))))
    throw Exception(QStringLiteral("The second login failed."));
  tour.Cards(form, DB->ObjList->GetObjByTable(QStringLiteral("CURR")), QStringLiteral("-readonly"));
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  TApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  SetApplicationTitle(QStringLiteral("Платформа Korvalen"));
  TGuiUserInterface ui;
  SetUserInterface(&ui);
  const QStringList args = app.arguments();
  if (args.size() != 2) {
    QTextStream(stderr) << "Использование: korvalen-screenshots <папка>\n";
    return 2;
  }
  try {
    QDir().mkpath(args[1]);
    Run(args[1]);
  } catch (const std::exception& e) {
    QTextStream(stderr) << ErrorText(std::current_exception()) << "\n";
    return 1;
  }
  SetUserInterface(nullptr);
  return 0;
}
