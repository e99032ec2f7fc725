#pragma once

#include <QMainWindow>
#include <memory>

#include "app/mdilist.h"

class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QProgressBar;
class QStatusBar;
class QTimer;
class TDB;

// The maker's home page, opened by "Домашняя страница".
inline constexpr char kHomePageUrl[] = "https://korvalen.ru/";

// The program's main window: the MDI frame with the menus, the status line and the login
// procedure. It owns the session DB from its creation to its destruction.
class TMainForm : public QMainWindow {
  Q_OBJECT
 public:
  // ADatabaseName replaces the default database file (tests give their own).
  explicit TMainForm(const QString& ADatabaseName = QString());
  ~TMainForm() override;

  // A user is logged in and the menus are shown.
  bool Inited() const { return FInited; }
  QString StatusText() const;
  QMdiArea* Area() const { return FArea; }

  // Rebuilds the "Данные" menu after the catalogue changed.
  void ObjChangeData(QObject* ASender);

  // Ends the program (a termination signal): every open modal dialog is closed first, a card
  // dropping its edits without a question, and once all of them have returned the window
  // closes (logging out and disconnecting) and the application quits.
  void Terminate();

 protected:
  void closeEvent(QCloseEvent* AEvent) override;

 private:
  void CreateMenus();
  // Developer mode and debug messages are the administrator's: unchecks AItem and raises
  // for anybody else.
  void CheckDevAllowed(QAction* AItem);
  void FillDataMenu();
  void Init();
  void Deinit();
  void Authorize();
  void SetProgress(int APos, int AMax);
  // The window where and as the system user left it; maximised the first time.
  void RestoreWindowState();
  void SaveWindowState();
  // "Окно" lists the open windows, the active one checked.
  void FillWindowMenu();
  void SetStatusText(const QString& AText);
  void ShowProgressBar();

  std::unique_ptr<TDB> FDB;
  std::unique_ptr<TMDIList> FMDIList;
  bool FInited = false;

  QMdiArea* FArea;
  QStatusBar* sb;
  QLabel* FStatusText;
  QProgressBar* pb;
  QTimer* tmr;

  QMenu* miFile;
  QAction* miLogin;
  QAction* miPassword;
  QAction* miExit;
  QMenu* miData;
  QMenu* miRep;
  QAction* miSumTable;
  QMenu* miSetup;
  QAction* miConf;
  QAction* miAcc;
  QMenu* miDev;
  QAction* miDevMode;
  QAction* miShowDebMsg;
  QMenu* miWindow;
  QAction* miCascade;
  QAction* miTile;
  QAction* miCloseAll;
  QMenu* miHelp;
  QAction* miHomePage;
  QAction* miAbout;
};
