#include "ui/mdi.h"

#include <QAction>
#include <QMdiArea>
#include <QMenu>
#include <QSettings>

#include "db/tdb.h"
#include "meta/obj.h"
#include "ui/gridcommands.h"
#include "ui/settings.h"
#include "ui/windata.h"
#include "ui/wintbl.h"

TMDI::TMDI(QMdiArea* AOwner) {
  setAttribute(Qt::WA_DeleteOnClose);
  // Ctrl+F4 closes the window on every desktop: the window's own "Close" (last in its system
  // menu) gets it, whatever keys the platform gives that command; a second shortcut for the
  // same key would leave both dead.
  const QKeySequence ctrlF4(Qt::CTRL | Qt::Key_F4);
  QMenu* menu = systemMenu();
  QAction* close = menu && !menu->actions().isEmpty() ? menu->actions().constLast() : nullptr;
  if (close && !close->isSeparator() && !close->shortcuts().contains(ctrlF4))
    close->setShortcuts(QList<QKeySequence>{ctrlF4} + close->shortcuts());
  resize(480, 320);
  AOwner->addSubWindow(this);
}

TMDIData::TMDIData(QMdiArea* AOwner, TObj* AObj) : TMDI(AOwner) {
  setWindowTitle(AObj->Capt2());
  WinData = new TWinData(this, this);
  setWidget(WinData);
  WinData->InitByUser(AObj, nullptr, DB->CurrentUserId, true);
  WinData->WinTbl->SetStatusBarVisible(true);
  AddWinTblCommands(*WinData->WinTbl);
  // Room for the group tree beside a grid of a few columns.
  resize(WinData->WinTreeGrp ? QSize(820, 480) : QSize(620, 420));
  const QString group = UserSettingsGroup();
  if (!group.isEmpty()) {
    FSizeKey = group + QStringLiteral("/Data/") + AObj->Table() + QStringLiteral("/Size");
    const QSize size = ProgramSettings()->value(FSizeKey).toSize();
    if (size.isValid() && !size.isEmpty()) resize(size);
  }
  WinData->Open();
}

TMDIData::~TMDIData() {
  // A maximised or minimised window says nothing of the size the user gave it.
  if (!FSizeKey.isEmpty() && !isMaximized() && !isMinimized())
    ProgramSettings()->setValue(FSizeKey, size());
  delete WinData;
  WinData = nullptr;
}
