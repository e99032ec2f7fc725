/*
 * The main window runs one session at a time. The constructor builds the MDI area, menus and
 * status bar, hides the session menus through Deinit, restores the geometry and starts a timer
 * whose expiry triggers the login item. Authorize ends any earlier session, connects, loads the
 * catalogue while the progress bar follows it, and then offers the "Auth" card of table USR for up
 * to three wrong passwords. A successful login calls Init, which creates the window list and shows
 * the menus that depend on the user and his admin rights. closeEvent and Terminate undo this with
 * Deinit, clearing the catalogue and disconnecting; FInited tells which half is current, and the
 * global MDIList mirrors FMDIList only between Init and Deinit.
 */
#include "app/mainform.h"

#include <QCloseEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QProgressBar>
#include <QScopeGuard>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>

#include "app/aboutdlg.h"
#include "app/backupcmd.h"
#include "app/passworddlg.h"
#include "config/mdiconfig.h"
#include "db/tdb.h"
#include "db/uihooks.h"
#include "db/utils.h"
#include "layouts/card.h"
#include "meta/obj.h"
#include "ui/application.h"
#include "ui/dialogs.h"
#include "ui/settings.h"
#include "ui/shell.h"
#include "ui/winatr.h"
#include "ui/wincard.h"
#include "ui/winctrltree.h"

// The DB is made here but not connected; the first connection happens in Authorize, reached
// through the timer once the event loop runs.
TMainForm::TMainForm(const QString& ADatabaseName) {
  FDB = std::make_unique<TDB>();
  if (!ADatabaseName.isEmpty()) FDB->SetDatabaseName(ADatabaseName);
  SetMainWindow(this);

  setWindowTitle(QStringLiteral("Платформа Korvalen"));
  resize(426, 286);
  FArea = new QMdiArea(this);
  setCentralWidget(FArea);
  CreateMenus();

  sb = statusBar();
  FStatusText = new QLabel(sb);
  sb->addWidget(FStatusText, 1);
  // Lives in the status bar but is placed by hand, and only while the catalogue loads.
  pb = new QProgressBar(sb);
  pb->setTextVisible(false);
  pb->hide();

  // CreateMenus leaves every session menu visible, so Deinit puts them into the logged-out state
  // before the window is first shown.
  Deinit();
  RestoreWindowState();

  // Because the timer fires from the event loop, the login runs inside app.exec() after the window
  // is shown, not inside the constructor; the object name lets other code find the timer.
  tmr = new QTimer(this);
  tmr->setObjectName(QStringLiteral("tmr"));
  tmr->setSingleShot(true);
  tmr->setInterval(1);
  // A database restored from a backup takes the file's place before the first connection.
  connect(tmr, &QTimer::timeout, this, Guarded([this] {
            TakeRestoredAtStart(this);
            // trigger runs the same handler as choosing "Авторизация" from the menu, so the first
            // login and a later change of user take one path.
            miLogin->trigger();
          }));
  tmr->start();
}

// MDIList is cleared before the list it points to is freed; the main-window registration is
// dropped only if it still names this window.
TMainForm::~TMainForm() {
  MDIList = nullptr;
  FMDIList.reset();
  if (MainWindow() == this) SetMainWindow(nullptr);
}

// Menus and actions made here get object names; Init and Deinit reach the backup and restore
// actions only by those names, since no member holds them.
void TMainForm::CreateMenus() {
  auto named = [](auto* AItem, const char* AName) {
    AItem->setObjectName(QString::fromLatin1(AName));
    return AItem;
  };
  QMenuBar* mm = menuBar();

  miFile = named(mm->addMenu(QStringLiteral("&Файл")), "miFile");
  miLogin = named(miFile->addAction(QStringLiteral("Авторизация")), "miLogin");
  connect(miLogin, &QAction::triggered, this, Guarded([this] { Authorize(); }));
  miFile->addSeparator();
  miPassword = named(miFile->addAction(QStringLiteral("Сменить пароль…")), "miPassword");
  connect(miPassword, &QAction::triggered, this, Guarded([this] { TPasswordDlg(this).Execute(); }));
  // The administrator's own: Init puts them into the menu before "Выход" for him alone.
  auto* backup = named(new QAction(QStringLiteral("Резервная копия…"), this), "miBackup");
  connect(backup, &QAction::triggered, this, Guarded([this] { BackupCommand(this); }));
  auto* restore = named(new QAction(QStringLiteral("Восстановить из копии…"), this), "miRestore");
  connect(restore, &QAction::triggered, this, Guarded([this] { RestoreCommand(this); }));
  miExit = named(miFile->addAction(QStringLiteral("Выход")), "miExit");
  // Exit goes through close(), so closeEvent saves the geometry and ends the session.
  connect(miExit, &QAction::triggered, this, &QWidget::close);

  miData = named(mm->addMenu(QStringLiteral("&Данные")), "miData");

  miRep = named(mm->addMenu(QStringLiteral("&Отчеты")), "miRep");
  miSumTable = named(miRep->addAction(QStringLiteral("Сводная таблица")), "miSumTable");
  // FMDIList exists only between Init and Deinit, and Deinit hides this menu at the same time.
  connect(miSumTable, &QAction::triggered, this,
          Guarded([this] { FMDIList->Show(mtST, nullptr); }));

  miSetup = named(mm->addMenu(QStringLiteral("&Настройки")), "miSetup");
  miConf = named(miSetup->addAction(QStringLiteral("Конфигуратор")), "miConf");
  connect(miConf, &QAction::triggered, this, Guarded([this] {
            // Whoever opened the window last gets its catalogue changes.
            auto* config = static_cast<TMDIConfig*>(FMDIList->Show(mtConfig, nullptr));
            // Show returns an already open configurator, so the callback is set again each time;
            // catalogue changes made there rebuild the "Данные" menu.
            config->OnObjChangeData = [this](QObject* ASender) { ObjChangeData(ASender); };
          }));
  miAcc = named(miSetup->addAction(QStringLiteral("Права доступа")), "miAcc");
  connect(miAcc, &QAction::triggered, this, Guarded([this] { FMDIList->Show(mtAcc, nullptr); }));

  miDev = named(mm->addMenu(QStringLiteral("&Разработка")), "miDev");
  // Hidden from the start; only the Ctrl+Shift+D shortcut below shows it.
  miDev->menuAction()->setVisible(false);
  miDevMode = named(miDev->addAction(QStringLiteral("Режим разработчика")), "miDevMode");
  miDevMode->setCheckable(true);
  connect(miDevMode, &QAction::triggered, this, Guarded([this] {
            // For a non-administrator CheckDevAllowed unchecks the item and raises, so DevMode and
            // the "Данные" menu stay as they were.
            CheckDevAllowed(miDevMode);
            DevMode = miDevMode->isChecked();
            FillDataMenu();
          }));
  miShowDebMsg =
      named(miDev->addAction(QStringLiteral("Выводить отладочные сообщения")), "miShowDebMsg");
  miShowDebMsg->setCheckable(true);
  connect(miShowDebMsg, &QAction::triggered, this, Guarded([this] {
            CheckDevAllowed(miShowDebMsg);
            ShowDebMsg = miShowDebMsg->isChecked();
          }));
  // The administrator's way to the hidden menu; for anybody else the key does nothing.
  auto* devKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D), this);
  connect(devKey, &QShortcut::activated, this, Guarded([this] {
            if (!FInited || !DB->IsAdmin()) return;
            miDev->menuAction()->setVisible(!miDev->menuAction()->isVisible());
          }));

  // The working windows (Ctrl+F4 closes the active one: TMDI).
  miWindow = named(mm->addMenu(QStringLiteral("О&кно")), "miWindow");
  miCascade = named(miWindow->addAction(QStringLiteral("Каскадом")), "miCascade");
  connect(miCascade, &QAction::triggered, FArea, &QMdiArea::cascadeSubWindows);
  miTile = named(miWindow->addAction(QStringLiteral("Мозаикой")), "miTile");
  connect(miTile, &QAction::triggered, FArea, &QMdiArea::tileSubWindows);
  miCloseAll = named(miWindow->addAction(QStringLiteral("Закрыть все")), "miCloseAll");
  connect(miCloseAll, &QAction::triggered, FArea, &QMdiArea::closeAllSubWindows);
  // The window list is rebuilt each time the menu opens rather than kept up to date as windows
  // come and go.
  connect(miWindow, &QMenu::aboutToShow, this, Guarded([this] { FillWindowMenu(); }));

  miHelp = named(mm->addMenu(QStringLiteral("&Справка")), "miHelp");
  miHomePage = named(miHelp->addAction(QStringLiteral("Домашняя страница")), "miHomePage");
  connect(miHomePage, &QAction::triggered, this,
          [] { ShellOpen(QUrl(QString::fromLatin1(kHomePageUrl))); });
  miAbout = named(miHelp->addAction(QStringLiteral("О программе")), "miAbout");
  connect(miAbout, &QAction::triggered, this, Guarded([this] { ShowAbout(this); }));
}

QString TMainForm::StatusText() const {
  return FStatusText->text();
}

void TMainForm::SetStatusText(const QString& AText) {
  FStatusText->setText(AText);
}

void TMainForm::ObjChangeData(QObject*) {
  FillDataMenu();
}

void TMainForm::FillWindowMenu() {
  // Everything after the three commands is the list of the moment.
  const QList<QAction*> items = miWindow->actions();
  // The indexes refer to the copy in items, so removing actions does not shift them; the separator
  // added by the previous fill is removed with the rest.
  for (int i = items.indexOf(miCloseAll) + 1; i < items.size(); ++i) {
    miWindow->removeAction(items[i]);
    delete items[i];
  }
  const QList<QMdiSubWindow*> windows = FArea->subWindowList();
  if (windows.isEmpty()) return;
  miWindow->addSeparator();
  for (int i = 0; i < windows.size(); ++i) {
    QMdiSubWindow* w = windows[i];
    QString caption = w->windowTitle();
    // An ampersand is doubled so a title shows it literally; the first nine windows also get an
    // accelerator, e.g. the third becomes "&3 " plus its title.
    caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
    if (i < 9) caption = QStringLiteral("&%1 ").arg(i + 1) + caption;
    QAction* item = miWindow->addAction(caption);
    item->setCheckable(true);
    item->setChecked(w == FArea->activeSubWindow());
    // The window may close while its menu item still exists; the QPointer is then null and the
    // item does nothing.
    connect(item, &QAction::triggered, this, [this, window = QPointer<QMdiSubWindow>(w)] {
      if (!window) return;
      if (window->isMinimized()) window->showNormal();
      FArea->setActiveSubWindow(window);
    });
  }
}

void TMainForm::RestoreWindowState() {
  std::unique_ptr<QSettings> settings = ProgramSettings();
  // A missing value gives an invalid rectangle, which marks the first start.
  const QRect rect = settings->value(QStringLiteral("MainWindow/Geometry")).toRect();
  if (rect.isValid()) {
    // A screen taken away since keeps the size, not the place.
    if (QGuiApplication::screenAt(rect.center()))
      setGeometry(rect);
    else
      resize(rect.size());
  }
  // Maximized defaults to true only when no geometry was stored; on a first start the rectangle is
  // invalid, so the window opens maximized.
  const bool maximized =
      settings->value(QStringLiteral("MainWindow/Maximized"), !rect.isValid()).toBool();
  if (maximized) setWindowState(windowState() | Qt::WindowMaximized);
}

void TMainForm::SaveWindowState() {
  std::unique_ptr<QSettings> settings = ProgramSettings();
  // normalGeometry is the unmaximized frame, so a window closed maximized still gets back its
  // normal size under the maximized state.
  settings->setValue(QStringLiteral("MainWindow/Geometry"), normalGeometry());
  settings->setValue(QStringLiteral("MainWindow/Maximized"), isMaximized());
}

void TMainForm::CheckDevAllowed(QAction* AItem) {
  if (FInited && DB->IsAdmin()) return;
  AItem->setChecked(false);
  RaiseExceptionPos(QStringLiteral("Режим разработчика доступен только администратору."));
}

void TMainForm::FillDataMenu() {
  miData->clear();
  // Catalogue (Meta) objects are listed only in developer mode and for the administrator; a
  // reference gets " (Спр.)" after its caption.
  const bool catalogue = DevMode && DB->IsAdmin();
  for (int i = 0; i < DB->ObjList->Count(); ++i) {
    TObj* obj = DB->ObjList->Items(i);
    if (obj->Meta() && !catalogue) continue;
    QString caption = obj->Capt2();
    if (obj->Ref()) caption += QStringLiteral(" (Спр.)");
    QAction* item = miData->addAction(caption);
    // The object pointer is captured as is; the next clear() deletes these actions together with
    // their connections.
    connect(item, &QAction::triggered, this, Guarded([this, obj] { FMDIList->Show(mtData, obj); }));
  }
}

void TMainForm::Init() {
  // The list exists before any menu that opens windows is shown, and FInited is set last.
  FMDIList = std::make_unique<TMDIList>(FArea);
  MDIList = FMDIList.get();
  miData->menuAction()->setVisible(true);
  FillDataMenu();
  miRep->menuAction()->setVisible(true);
  miPassword->setEnabled(true);
  // Backup and restore are put before "Выход" for the administrator alone; they stay children of
  // the window, so Deinit can take them out and a later Init can put them back.
  if (DB->IsAdmin())
    for (const char* name : {"miBackup", "miRestore"})
      miFile->insertAction(miExit, findChild<QAction*>(QString::fromLatin1(name)));
  miWindow->menuAction()->setVisible(true);
  // "Конфигуратор" and "Права доступа" are all that "Настройки" holds.
  miSetup->menuAction()->setVisible(DB->IsAdmin());
  SetStatusText(QStringLiteral("Пользователь: ") + DB->CurrentUserName);
  FInited = true;
}

void TMainForm::Deinit() {
  // MDIList is nulled before the list is destroyed, and destroying the list deletes every working
  // window it holds.
  MDIList = nullptr;
  FMDIList.reset();
  miData->menuAction()->setVisible(false);
  miData->clear();
  miRep->menuAction()->setVisible(false);
  miSetup->menuAction()->setVisible(false);
  miPassword->setEnabled(false);
  for (const char* name : {"miBackup", "miRestore"})
    miFile->removeAction(findChild<QAction*>(QString::fromLatin1(name)));
  miWindow->menuAction()->setVisible(false);
  // The next user starts without the previous one's developer settings.
  miDev->menuAction()->setVisible(false);
  miDevMode->setChecked(false);
  miShowDebMsg->setChecked(false);
  DevMode = false;
  ShowDebMsg = false;
  SetStatusText(QString());
  FInited = false;
}

void TMainForm::SetProgress(int APos, int AMax) {
  pb->setMaximum(AMax);
  pb->setValue(APos);
  // The catalogue loads without returning to the event loop.
  pb->repaint();
}

void TMainForm::ShowProgressBar() {
  // The bar starts just right of the status text: e.g. text at x 3 with an advance of 60 places it
  // at x 68, 150 wide, 2 inside the bar's top and bottom.
  const int left = FStatusText->x() + sb->fontMetrics().horizontalAdvance(FStatusText->text()) + 5;
  pb->setGeometry(left, 2, 150, sb->height() - 4);
  pb->reset();
  pb->show();
  pb->raise();
}

void TMainForm::Authorize() {
  // Each call starts from scratch, releasing the previous session's windows, catalogue and
  // connection in that order, so the same item also changes the user.
  if (FInited) Deinit();
  if (DB->Loaded()) DB->Clear();
  if (DB->Connected()) DB->Disconnect();

  SetStatusText(QStringLiteral("Подключение..."));
  try {
    DB->Connect();
  } catch (...) {
    // A failed connection leaves no status text, and the exception goes on to whoever triggered
    // the login.
    SetStatusText(QString());
    throw;
  }

  try {
    SetStatusText(QStringLiteral("Загрузка:"));
    ShowProgressBar();
    DB->ObjList->NotifyPosition = [this](int APos, int AMax) { SetProgress(APos, AMax); };
    {
      // The guard hides the bar and clears the text whether Load returns or throws.
      const auto loaded = qScopeGuard([this] {
        SetStatusText(QString());
        pb->hide();
      });
      DB->Load();
    }

    // The login card is the USR object's card with SId "Auth"; without both the login and the
    // password field it stops with an error.
    TWinCardUsr card(this, this, DB->ObjList->GetObjByTable(QStringLiteral("USR")));
    card.InitBySId(QStringLiteral("Auth"));
    TWinCtrlTree* login = card.WinAtr->GetWinCtrlTreeByField(QStringLiteral("USR_LOGIN"));
    TWinCtrlTree* password = card.WinAtr->GetWinCtrlTreeByField(QStringLiteral("USR_PAS"));
    if (!login || !password)
      RaiseExceptionPos(QStringLiteral("На карточке \"Auth\" нет полей логина и пароля."));
    // The login of the last one who logged in here, "zuvard" the first time.
    login->SetValue(ProgramSettings()
                        ->value(QStringLiteral("Login/LastLogin"), QStringLiteral("zuvard"))
                        .toString());
    card.NoPost = true;
    card.NoCancel = true;
    card.SetFormCapt(card.Card->Capt());
    password->SetFocus();
    int tries = 3;
    // The loop ends on success (Init sets FInited), on a card closed without OK, or after three
    // wrong passwords; e.g. two failures and then a success leave tries at 1 and the session
    // started.
    while (tries > 0 && !FInited && card.ShowModalCard() == mrOk) {
      const Variant name = login->GetValue();
      if (DB->Login(name, DB->VarToStrByFldType(password->GetValue(), ftString))) {
        Init();
        // The login is stored only after it succeeds, to fill in the card next time.
        ProgramSettings()->setValue(QStringLiteral("Login/LastLogin"), name.toString());
      } else {
        MsgDlgPos(QStringLiteral("Неправильный логин или пароль."), TMsgDlgType::Error,
                  TMsgDlgBtn::OK, this);
        --tries;
      }
    }
    if (!FInited) DB->Disconnect();
  } catch (...) {
    // Any error releases the catalogue and the connection before it is passed on, so a failed
    // login leaves no half-opened session.
    DB->Clear();
    if (DB->Connected()) DB->Disconnect();
    SetStatusText(QString());
    throw;
  }
}

void TMainForm::closeEvent(QCloseEvent* AEvent) {
  try {
    // The geometry is saved first, before the session is torn down.
    SaveWindowState();
    if (FInited) Deinit();
    if (DB->Loaded()) DB->Clear();
    if (DB->Connected()) DB->Disconnect();
    AEvent->accept();
  } catch (...) {
    // The window stays open with the error shown, as when any other handler fails.
    AEvent->ignore();
    HandleException(std::current_exception());
  }
}

void TMainForm::Terminate() {
  // Each modal dialog runs an event loop of its own above the windows that logging out frees,
  // and its caller still holds it: the windows may go only once every one has returned.
  if (ModalDepth() > 0) {
    // A visible card drops its edits without asking, and any other visible dialog is rejected; the
    // retry 10 ms later checks again until no modal level remains.
    QDialog* dialog = InnermostModal();
    if (auto* card = qobject_cast<TWinCard*>(dialog); card && card->isVisible())
      card->DropEdits();
    else if (dialog && dialog->isVisible())
      dialog->reject();
    QTimer::singleShot(10, this, [this] { Terminate(); });
    return;
  }
  // So does a popup menu opened with exec(): its owner is freed with the windows.
  if (QWidget* popup = QApplication::activePopupWidget()) {
    popup->close();
    QTimer::singleShot(10, this, [this] { Terminate(); });
    return;
  }
  // close() runs closeEvent, which ends the session; quit follows even when closeEvent kept the
  // window open.
  close();
  QCoreApplication::quit();
}
