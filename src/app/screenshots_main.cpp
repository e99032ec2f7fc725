// korvalen-screenshots <folder>: makes a demo database in a temporary folder and writes pictures
// of the login card, of the card of every demo object for a new and an existing record, of the
// main window with data windows open, of the group commands, of the delete questions, of the
// selection dialog, of the password dialog, of "О программе", of the configurator with its
// object, field and link cards and of the access rights window, as PNG files named after the
// window and the case. Renders offscreen when no display is set.
#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFrame>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <vector>

#include "access/mdiacc.h"
#include "access/winacc.h"
#include "app/mainform.h"
#include "app/mdilist.h"
#include "app/registrations.h"
#include "config/mdiconfig.h"
#include "config/wincardconf.h"
#include "config/winformula.h"
#include "config/winobjtempl.h"
#include "config/wintblobj.h"
#include "db/fbclient.h"
#include "db/newdb.h"
#include "db/tdb.h"
#include "db/utils.h"
#include "deals/wincardpay.h"
#include "layouts/card.h"
#include "meta/obj.h"
#include "records/atr.h"
#include "records/atritem.h"
#include "records/delcascade.h"
#include "reports/mdist.h"
#include "reports/winst.h"
#include "records/writebracket.h"
#include "sql/filter.h"
#include "ui/application.h"
#include "ui/dialogs.h"
#include "ui/mdi.h"
#include "ui/tblmodel.h"
#include "ui/winatr.h"
#include "ui/winbtns.h"
#include "ui/wincard.h"
#include "ui/winctrltree.h"
#include "ui/windata.h"
#include "ui/windet.h"
#include "ui/winhist.h"
#include "ui/wintbl.h"
#include "ui/wintreeobj.h"

namespace {

QString PasswordOf(const QString& ALogin) {
  return QStringLiteral("shot-") + ALogin;
}

class TTour {
 public:
  static constexpr int kTitleHeight = 22;
  explicit TTour(const QString& AFolder) : FFolder(AFolder) {}

  void Save(QWidget& AWindow, const QString& AName) {
    AWindow.show();
    AWindow.activateWindow();
    QApplication::processEvents();
    Write(AWindow.grab(), AName);
  }

  // A modal dialog as the user sees it: drawn over the window it was opened from, under a plain
  // title bar with its caption (offscreen windows have no frames); the picture grows to hold
  // both.
  void SaveOver(QWidget& AWindow, QWidget& ADialog, const QString& AName) {
    QApplication::processEvents();
    const QPoint origin = AWindow.mapToGlobal(QPoint(0, 0));
    const QRect dialog(ADialog.mapToGlobal(QPoint(0, 0)) - origin, ADialog.size());
    const QRect title(dialog.left(), dialog.top() - kTitleHeight, dialog.width(), kTitleHeight);
    const QRect frame = title.united(dialog).adjusted(-1, -1, 1, 1);
    const QRect all = frame.united(AWindow.rect());
    QPixmap picture(all.size());
    picture.fill(AWindow.palette().color(QPalette::Window).darker(130));
    {
      QPainter painter(&picture);
      painter.translate(-all.topLeft());
      painter.drawPixmap(0, 0, AWindow.grab());
      painter.fillRect(title, ADialog.palette().color(QPalette::Highlight));
      painter.setPen(ADialog.palette().color(QPalette::HighlightedText));
      painter.drawText(title.adjusted(6, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft,
                       ADialog.windowTitle());
      painter.drawPixmap(dialog.topLeft(), ADialog.grab());
      painter.setPen(ADialog.palette().color(QPalette::Dark));
      painter.drawRect(frame.adjusted(0, 0, -1, -1));
    }
    Write(picture, AName);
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

  // A new payment and a new shipment of demo deals, as their grids under a deal open them: the
  // unpaid products checked, the quantities left to ship offered.
  void DealCards(QWidget& AOwner) {
    TObj* deal = DB->ObjList->GetObjByTable(QStringLiteral("DEAL"));
    const auto dealWith = [](const char* ACondition) {
      auto select = DB->CreateIBSQLS();
      select->SetSql(QStringLiteral("select min(D.DEAL_ID) from DEAL D where exists (select 1 "
                                    "from DEALPROD L where L.DEAL_ID = D.DEAL_ID and %1)")
                         .arg(QLatin1String(ACondition)));
      select->ExecQuery();
      return select->Field(0);
    };
    const auto show = [&](TWinCard& ACard, const char* ALinkSId, const Variant& ADeal,
                          const QString& AName) {
      ACard.Init();
      ACard.InitDefaultValues(deal->ChildList.GetBySId(QString::fromLatin1(ALinkSId)), ADeal);
      Save(ACard, AName);
    };
    TWinCardPay payment(&AOwner, &AOwner, DB->ObjList->GetObjByTable(QStringLiteral("DEALPAYM")));
    show(payment, "DealPaym", dealWith("L.DEALPROD_PAID > 0 and L.DEALPROD_PAID < L.DEALPROD_PAY"),
         QStringLiteral("card-dealpaym-split"));
    TWinCardShip shipment(&AOwner, &AOwner, DB->ObjList->GetObjByTable(QStringLiteral("DEALSHIP")));
    show(shipment, "DealShip",
         dealWith("L.DEALPROD_SHPD > 0 and L.DEALPROD_SHPD < L.DEALPROD_SHIP"),
         QStringLiteral("card-dealship-rest"));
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
    // Sorted by the first money column, largest first, as two header clicks leave it.
    for (int c = 0; c < grid.Model->columnCount(); ++c) {
      if (grid.Model->ColumnFldType(c) != ftNum182) continue;
      grid.Sort(c, true);
      Save(grid, QStringLiteral("grid-%1-sorted").arg(AObj->Table().toLower()));
      grid.Sort(-1, false);
      break;
    }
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

  // The main window with the data windows of AObjs opened from "Данные", side by side; the
  // first one's group tree on AGroup.
  void DataWindows(TMainForm& AForm, const std::vector<TObj*>& AObjs, const QString& AGroup) {
    for (TObj* obj : AObjs) MDIList->Show(mtData, obj);
    AForm.Area()->tileSubWindows();
    FocusGroup(*static_cast<TMDIData*>(MDIList->Items(0))->WinData, AGroup);
    Save(AForm, QStringLiteral("main-window-data"));
  }

  // A grid's context menu with the export and print commands, and the print preview of the grid.
  void GridCommands(TMainForm& AForm, TWinTbl& AGrid) {
    AForm.activateWindow();
    QApplication::processEvents();
    const QPoint at = AGrid.vt->visualRect(AGrid.Model->index(2, 1)).center();
    emit AGrid.vt->customContextMenuRequested(at);
    auto* menu = AGrid.vt->findChild<QMenu*>(QStringLiteral("GridMenu"));
    if (!menu) throw Exception(QStringLiteral("The grid has no context menu."));
    QApplication::processEvents();
    QPixmap picture = AForm.grab();
    {
      QPainter painter(&picture);
      painter.drawPixmap(menu->mapToGlobal(QPoint(0, 0)) - AForm.mapToGlobal(QPoint(0, 0)),
                         menu->grab());
    }
    menu->hide();
    Write(picture, QStringLiteral("grid-export-menu"));
    SetModalRunner([&](QDialog& ADialog) {
      ADialog.show();
      QApplication::processEvents();
      SaveOver(AForm, ADialog, QStringLiteral("grid-print-preview"));
      ADialog.reject();
      return ADialog.result();
    });
    menu->findChild<QAction*>(QStringLiteral("miPrintPreview"))->trigger();
    SetModalRunner({});
  }

  // The print preview of AObj's first record's card, over the card.
  void CardPrintPreview(QWidget& AOwner, TObj* AObj) {
    auto card = CreateWinCard(&AOwner, &AOwner, AObj);
    card->Init();
    card->SetRecId(static_cast<int>(FirstId(AObj).toInt()));
    card->show();
    QApplication::processEvents();
    auto* menu = card->AtrPanel->findChild<QMenu*>(QStringLiteral("CardMenu"));
    if (!menu) throw Exception(QStringLiteral("The card has no context menu."));
    SetModalRunner([&](QDialog& ADialog) {
      ADialog.show();
      QApplication::processEvents();
      // The page as wide as the window, where the record's texts can be read.
      if (auto* preview = ADialog.findChild<QPrintPreviewWidget*>()) preview->fitToWidth();
      QApplication::processEvents();
      SaveOver(*card, ADialog,
               QStringLiteral("card-%1-print-preview").arg(AObj->Table().toLower()));
      ADialog.reject();
      return ADialog.result();
    });
    menu->findChild<QAction*>(QStringLiteral("miPrintPreview"))->trigger();
    SetModalRunner({});
  }

  // The configurator over the main window with AObj focused, once with each of its pages in
  // front and a row of that page focused; then the object card of AObj over it.
  void Configurator(TMainForm& AForm, TObj* AObj) {
    auto* config = static_cast<TMDIConfig*>(MDIList->Show(mtConfig, nullptr));
    config->showMaximized();
    config->WinTblObj->SetRecId(AObj->Id());
    TWinTbl* const grids[] = {config->WinTblFld,  config->WinTblDepChildObj, config->WinTblParent,
                              config->WinTblCard, config->WinTblTbl,         config->WinTblDetBook};
    for (int i = 0; i < config->pc->count(); ++i) {
      config->pc->setCurrentIndex(i);
      QApplication::processEvents();
      TWinTbl* grid = grids[i];
      if (grid->Count() > 0) grid->SetRecId(grid->Model->RecIdAt(0));
      // A link's own layout in its designer.
      if (grid == config->WinTblDepChildObj && config->WinTblChildTbl->Count() > 0)
        config->WinTblChildTbl->SetRecId(config->WinTblChildTbl->Model->RecIdAt(0));
      // The card designer with its first control focused: the arrows and flags in use.
      if (grid == config->WinTblCard)
        if (QTreeWidgetItem* root = config->WinCardConf->vt->topLevelItem(0);
            root && root->childCount() > 0)
          config->WinCardConf->Focus(root->child(0));
      Save(AForm, QStringLiteral("config-%1-page%2").arg(AObj->Table().toLower()).arg(i + 1));
    }
    SetModalRunner([&](QDialog& ADialog) {
      ADialog.show();
      SaveOver(AForm, ADialog, QStringLiteral("config-card-obj-%1").arg(AObj->Table().toLower()));
      ADialog.reject();
      return ADialog.result();
    });
    config->WinTblObj->btEditClick();
    SetModalRunner({});
    // The field card of a summing field (or of the first field), a new field's card and the
    // card of the first link under the object.
    const QString table = AObj->Table().toLower();
    Variant fld = config->WinTblFld->Model->RecIdAt(0);
    for (const TFld* f : AObj->FldList)
      if (f->AgrObjLink()) fld = f->Id();
    config->pc->setCurrentIndex(0);
    config->WinTblFld->SetRecId(fld);
    CardOver(AForm, QStringLiteral("config-card-fld-%1").arg(table),
             [&] { config->WinTblFld->btEditClick(); });
    CardOver(AForm, QStringLiteral("config-card-fld-%1-new").arg(table),
             [&] { config->WinTblFld->Add(); });
    config->pc->setCurrentIndex(1);
    if (config->WinTblDepChildObj->Count() > 0) {
      config->WinTblDepChildObj->SetRecId(config->WinTblDepChildObj->Model->RecIdAt(0));
      CardOver(AForm, QStringLiteral("config-card-dep-%1").arg(table),
               [&] { config->WinTblDepChildObj->btEditClick(); });
    }
    QPointer<TMDIConfig> closed(config);
    config->close();
    // The list lets the window go once it is destroyed, on a later turn of the loop.
    while (closed) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // "Права доступа" with a user and an object chosen (ivanov's rights per owner on deals),
  // then with the level menu of a user popped up over it. Nothing is changed.
  void Access(TMainForm& AForm) {
    auto* acc = static_cast<TMDIAcc*>(MDIList->Show(mtAcc, nullptr));
    acc->showMaximized();
    auto choose = [](QTreeWidget* ATree, const QString& AText) {
      const auto items = ATree->findItems(AText, Qt::MatchExactly | Qt::MatchRecursive);
      if (items.size() != 1) throw Exception(QStringLiteral("No node ") + AText);
      for (QTreeWidgetItem* p = items.front()->parent(); p; p = p->parent()) p->setExpanded(true);
      ATree->setCurrentItem(items.front());
      return items.front();
    };
    choose(acc->WinTreeGrpUsr->vt, QStringLiteral("Иванов Сергей Петрович"));
    choose(acc->WinObjAcc->vt, QStringLiteral("Сделка"));
    acc->WinTreeGrpUsr->vt->expandAll();
    TWinUsrObjAcc* win = acc->WinUsrObjAcc;
    win->vt->expandAll();
    Save(AForm, QStringLiteral("acc-user-object"));
    // Deal lines follow the rights of their deal, which the tree says.
    choose(acc->WinObjAcc->vt, QStringLiteral("Товар сделки"));
    Save(AForm, QStringLiteral("acc-detail-object"));
    choose(acc->WinObjAcc->vt, QStringLiteral("Сделка"));
    QTreeWidgetItem* sokolova = choose(win->vt, QStringLiteral("Соколова Анна Викторовна"));
    sokolova->setCheckState(0, Qt::Checked);
    QApplication::processEvents();
    QMenu* menu = win->pmUsr;
    if (!menu->isVisible()) throw Exception(QStringLiteral("No level menu"));
    const QPoint at = menu->mapToGlobal(QPoint(0, 0)) - AForm.mapToGlobal(QPoint(0, 0));
    QPixmap picture = AForm.grab();
    {
      QPainter painter(&picture);
      painter.drawPixmap(at, menu->grab());
    }
    menu->hide();
    Write(picture, QStringLiteral("acc-level-menu"));
    QPointer<TMDIAcc> closed(acc);
    acc->close();
    while (closed) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // "Сводная таблица" on a report of deals by client and month: its settings, then its matrix.
  void SummaryTable(TMainForm& AForm, TObj* ADeal) {
    auto* window = static_cast<TMDIST*>(MDIList->Show(mtST, nullptr));
    window->showMaximized();
    TWinST& st = *window->WinST;
    st.SetObj(ADeal);
    const std::pair<QFrame*, QStringList> drops[] = {
        {st.pnRow, {QStringLiteral("CLIENT_ID"), QStringLiteral("CLIENT_NAME")}},
        {st.pnCol, {QStringLiteral("DEAL_DATE")}},
        {st.pnDat, {QStringLiteral("DEAL_SUM")}}};
    for (const auto& [panel, fields] : drops) {
      FocusField(*st.WinTreeObj, fields);
      st.DragDrop(panel, st.WinTreeObj->vt);
    }
    // Saved under a name through the ST card, so that the list shows it.
    SetModalRunner([](QDialog& ADialog) {
      auto* card = qobject_cast<TWinCard*>(&ADialog);
      if (!card) return ADialog.exec();
      card->WinAtr->GetWinCtrlTreeByField(QStringLiteral("ST_NAME"))
          ->SetValue(QStringLiteral("Сделки по клиентам и месяцам"));
      card->WinBotBtns->GetButton(btOk)->click();
      return ADialog.result();
    });
    st.btSaveClick();
    SetModalRunner({});
    Save(AForm, QStringLiteral("sumtable-params"));
    st.btExecuteClick();
    Save(AForm, QStringLiteral("sumtable-report"));
    // The totals at the bottom right.
    st.vt->scrollTo(st.Model->index(st.Model->rowCount() - 1, st.Model->columnCount() - 1));
    Save(AForm, QStringLiteral("sumtable-report-totals"));
    // The chart of a smaller report, deals by manager and quarter.
    st.SetRowFld(nullptr);
    st.SetColFld(nullptr);
    FocusField(*st.WinTreeObj, {QStringLiteral("USR_ID"), QStringLiteral("USR_NAME")});
    st.DragDrop(st.pnRow, st.WinTreeObj->vt);
    FocusField(*st.WinTreeObj, {QStringLiteral("DEAL_DATE")});
    st.DragDrop(st.pnCol, st.WinTreeObj->vt);
    st.SetColGrp(dgQuarter);
    st.btExecuteClick();
    Save(AForm, QStringLiteral("sumtable-chart"));
    window->close();
    QPointer<TMDIST> closed(window);
    while (closed) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // A deal changed and a payment deleted, then the deal's history and the payments' deletions.
  void History(TMainForm& AForm, TObj* ADeal, TObj* APayments) {
    const int deal = static_cast<int>(FirstId(ADeal).toInt());
    {
      TWriteBracket bracket;
      auto write = DB->CreateIBSQLC();
      for (const char* sql :
           {"update DEAL set DEAL_NOTE = 'Доставка до 20-го', CLIENT_ID = (select max(CLIENT_ID) "
            "from CLIENT) where DEAL_ID = :ID",
            "update DEALPROD set DEALPROD_SHIP = DEALPROD_SHIP + 1 where DEALPROD_ID = (select "
            "min(DEALPROD_ID) from DEALPROD where DEAL_ID = :ID)",
            "delete from DEALPAYM where DEALPAYM_ID = (select min(DEALPAYM_ID) from DEALPAYM "
            "where DEAL_ID = :ID)"}) {
        write->SetSql(QString::fromUtf8(sql));
        write->SetParam(QStringLiteral("ID"), deal);
        write->ExecQuery();
        write->Close();
      }
      bracket.Commit();
    }
    CardOver(AForm, QStringLiteral("history-%1").arg(ADeal->Table().toLower()),
             [&] { TWinHist::ShowRecord(&AForm, *ADeal, deal); });
    CardOver(AForm, QStringLiteral("history-deletions-%1").arg(APayments->Table().toLower()),
             [&] { TWinHist::ShowDeletions(&AForm, *APayments); });
  }

  // The card AOpen shows, over AWindow; closed again without saving.
  void CardOver(QWidget& AWindow, const QString& AName, const std::function<void()>& AOpen) {
    SetModalRunner([&](QDialog& ADialog) {
      ADialog.show();
      SaveOver(AWindow, ADialog, AName);
      if (auto* card = qobject_cast<TWinCard*>(&ADialog))
        card->DropEdits();
      else
        ADialog.reject();
      return ADialog.result();
    });
    AOpen();
    SetModalRunner({});
  }

  // The group commands of a data window's tree: the input card of adding and of renaming a
  // group over the main window.
  void GroupCommands(TMainForm& AForm, TWinData& AData) {
    TWinTreeGrp* tree = AData.WinTreeGrp;
    if (!tree) throw Exception(QStringLiteral("The data window has no group tree."));
    QString name = QStringLiteral("group-add");
    SetModalRunner([&](QDialog& ADialog) {
      ADialog.show();
      SaveOver(AForm, ADialog, name);
      ADialog.reject();
      return ADialog.result();
    });
    tree->btAddClick();
    name = QStringLiteral("group-edit");
    tree->btEditClick();
    SetModalRunner({});
  }

  // The delete questions over the main window, answered No: of the record of AObj among the
  // first rows of its data window that takes the most kinds of rows with it, and of group
  // AGroup (one with subgroups) of AGroups' tree.
  void DeleteQuestions(TMainForm& AForm, TObj* AObj, TWinData& AGroups, const QString& AGroup) {
    QString name;
    SetModalRunner([&](QDialog& ADialog) {
      ADialog.show();
      SaveOver(AForm, ADialog, name);
      ADialog.reject();
      return ADialog.result();
    });
    TWinTbl* grid = static_cast<TMDIData*>(MDIList->Show(mtData, AObj))->WinData->WinTbl;
    Variant id = Variant::Null();
    size_t kinds = 0;
    for (int i = 0; i < grid->Count() && i < 100; ++i) {
      const size_t taken = CountDeleteCascade(AObj, grid->Model->RecIdAt(i)).size();
      if (taken > kinds) {
        kinds = taken;
        id = grid->Model->RecIdAt(i);
      }
    }
    if (id.isNull()) throw Exception(QStringLiteral("No record takes rows with it."));
    grid->SetRecId(id);
    name = QStringLiteral("delete-record-%1").arg(AObj->Table().toLower());
    grid->btDelClick();
    FocusGroup(AGroups, AGroup);
    name = QStringLiteral("delete-group");
    AGroups.WinTreeGrp->btDelClick();
    SetModalRunner({});
  }

  // The selection dialog of AField's lookup control on a new record's card of AObj, over the
  // card; the product picker opened on AGroup.
  void SelectionDialog(QWidget& AOwner, TObj* AObj, const char* AField,
                       const QString& AGroup = QString()) {
    auto card = CreateWinCard(&AOwner, &AOwner, AObj);
    card->Init();
    card->InitDefaultValues(nullptr, Variant::Null());
    card->show();
    auto* lookup = dynamic_cast<TWinCtrlTreeObj*>(card->WinAtr->GetWinCtrlTreeByField(AField));
    if (!lookup) throw Exception(QStringLiteral("No lookup control ") + AField);
    const QString name =
        QStringLiteral("selval-%1-%2").arg(AObj->Table().toLower(), QString(AField).toLower());
    SetModalRunner([&](QDialog& ADialog) {
      ADialog.show();
      auto* data = ADialog.findChild<TWinData*>();
      if (data && !AGroup.isEmpty()) FocusGroup(*data, AGroup);
      if (data && data->WinTbl->Count() > 0)
        data->WinTbl->SetRecId(data->WinTbl->Model->RecIdAt(0));
      SaveOver(*card, ADialog, name);
      ADialog.reject();
      return ADialog.result();
    });
    lookup->SelectValue();
    SetModalRunner({});
  }

  // The record editor's refusal of a text longer than its field (a value that reached the
  // record other than through the edit, which stops at the size), over the card.
  void TooLongText(QWidget& AOwner, TObj* AObj, const char* AField, const QString& AText) {
    auto card = CreateWinCard(&AOwner, &AOwner, AObj);
    card->Init();
    card->SetRecId(static_cast<int>(FirstId(AObj).toInt()));
    card->show();
    card->WinAtr->Atr->GetByField(QString::fromLatin1(AField))->SetValue(AText);
    const QString name = QStringLiteral("card-%1-too-long").arg(AObj->Table().toLower());
    bool shown = false;
    SetModalRunner([&](QDialog& ADialog) {
      ADialog.show();
      SaveOver(*card, ADialog, name);
      shown = true;
      ADialog.accept();
      return ADialog.result();
    });
    card->WinBotBtns->GetButton(btOk)->click();
    SetModalRunner({});
    if (!shown) throw Exception(QStringLiteral("The card saved a text longer than its field."));
  }

  // "Выбор поля" over AOwner on AObj's fields, with the node reached through AFields (FLD_FIELD
  // names from the top) focused and the nodes above it expanded.
  void FieldPicker(QWidget& AOwner, TObj* AObj, const QStringList& AFields, const QString& AName) {
    TWinSelFld picker(&AOwner, &AOwner);
    picker.Init(AObj);
    SetModalRunner([&](QDialog& ADialog) {
      ADialog.show();
      FocusField(*picker.WinTreeObj, AFields);
      SaveOver(AOwner, ADialog, AName);
      ADialog.reject();
      return ADialog.result();
    });
    picker.Execute();
    SetModalRunner({});
  }

  // The value template editor of AObj over AOwner after a field reached through AFields was
  // added with "Добавить"; the field picker it opened, over the editor.
  void TemplateEditor(QWidget& AOwner, TObj* AObj, const QStringList& AFields) {
    const QString table = AObj->Table().toLower();
    TWinObjTempl editor(&AOwner, &AOwner,
                        DB->ObjList->GetObjByTable(QStringLiteral("OBJVALUE"))->Capt());
    editor.Obj = AObj;
    editor.TemplFldList.Assign(AObj->TemplFldList());
    SetModalRunner([&](QDialog& ADialog) {
      ADialog.show();
      if (auto* picker = qobject_cast<TWinSelFld*>(&ADialog)) {
        FocusField(*picker->WinTreeObj, AFields);
        SaveOver(editor, ADialog, QStringLiteral("selfld-%1-add").arg(table));
        ADialog.accept();
        return ADialog.result();
      }
      editor.WinToolBar->GetByBtnType(btAdd)->Btn->trigger();
      SaveOver(AOwner, ADialog, QStringLiteral("templ-%1").arg(table));
      ADialog.reject();
      return ADialog.result();
    });
    editor.Execute();
    SetModalRunner({});
  }

  // The formula editor over AOwner on the formula of AObj's field AField, fully expanded, and
  // again with the root's last function collapsed to its one-line expression.
  void FormulaEditor(QWidget& AOwner, TObj* AObj, const QString& AField) {
    TFld* fld = AObj->GetFldByField(AField);
    TWinFormula editor(&AOwner, &AOwner, fld->Capt());
    editor.Obj = AObj;
    editor.Formula.Assign(fld->Formula());
    const QString name = QStringLiteral("formula-%1-%2").arg(AObj->Table(), AField).toLower();
    SetModalRunner([&](QDialog& ADialog) {
      ADialog.show();
      SaveOver(AOwner, ADialog, name);
      QTreeWidgetItem* root = editor.vt->topLevelItem(0);
      if (root && root->childCount() > 0) {
        root->child(root->childCount() - 1)->setExpanded(false);
        editor.vt->setCurrentItem(root->child(root->childCount() - 1));
        SaveOver(AOwner, ADialog, name + QStringLiteral("-collapsed"));
      }
      ADialog.reject();
      return ADialog.result();
    });
    editor.Execute();
    SetModalRunner({});
  }

  // The commands of "Файл" and "Справка" that open dialogs over the main window: "Сменить
  // пароль…" with its fields typed in, and "О программе".
  void OwnCommands(TMainForm& AForm) {
    QString name;
    SetModalRunner([&](QDialog& ADialog) {
      ADialog.show();
      for (auto* edit : ADialog.findChildren<QLineEdit*>()) edit->setText(QStringLiteral("пароль"));
      SaveOver(AForm, ADialog, name);
      ADialog.reject();
      return ADialog.result();
    });
    for (const char* item : {"miPassword", "miAbout"}) {
      name = QStringLiteral("main-%1").arg(QString::fromLatin1(item + 2).toLower());
      auto* action = AForm.findChild<QAction*>(QString::fromLatin1(item));
      if (!action) throw Exception(QStringLiteral("No menu item ") + item);
      action->trigger();
    }
    SetModalRunner({});
  }

  // The main window with the menu AName of its menu bar open, as a click on its title opens it.
  void OpenMenu(TMainForm& AForm, const char* AName, const QString& APicture) {
    auto* menu = AForm.findChild<QMenu*>(QString::fromLatin1(AName));
    if (!menu) throw Exception(QStringLiteral("No menu ") + QString::fromLatin1(AName));
    AForm.activateWindow();
    QApplication::processEvents();
    const QRect title = AForm.menuBar()->actionGeometry(menu->menuAction());
    menu->popup(AForm.menuBar()->mapToGlobal(title.bottomLeft()));
    QApplication::processEvents();
    const QPoint at = menu->mapToGlobal(QPoint(0, 0)) - AForm.mapToGlobal(QPoint(0, 0));
    QPixmap picture = AForm.grab();
    {
      QPainter painter(&picture);
      painter.drawPixmap(at, menu->grab());
    }
    menu->hide();
    Write(picture, APicture);
  }

 private:
  static void FocusField(TWinTreeObj& ATree, const QStringList& AFields) {
    QTreeWidgetItem* node = nullptr;
    for (const QString& field : AFields) {
      // A reference's fields are built as it is opened.
      if (node) node->setExpanded(true);
      QTreeWidgetItem* found = nullptr;
      const int count = node ? node->childCount() : ATree.vt->topLevelItemCount();
      for (int i = 0; i < count && !found; ++i) {
        QTreeWidgetItem* child = node ? node->child(i) : ATree.vt->topLevelItem(i);
        if (TWinTreeObj::NodeFld(child)->Field() == field) found = child;
      }
      if (!found) throw Exception(QStringLiteral("No field ") + field);
      node = found;
    }
    ATree.vt->setCurrentItem(node);
    ATree.vt->scrollToItem(node);
  }

  static void FocusGroup(TWinData& AData, const QString& AGroup) {
    if (!AData.WinTreeGrp) throw Exception(QStringLiteral("The data window has no group tree."));
    QTreeWidget* vt = AData.WinTreeGrp->vt;
    const auto found = vt->findItems(AGroup, Qt::MatchExactly | Qt::MatchRecursive);
    if (found.isEmpty()) throw Exception(QStringLiteral("No group ") + AGroup);
    vt->setCurrentItem(found[0]);
  }

  void Write(const QPixmap& APicture, const QString& AName) {
    const QString path = FFolder.filePath(AName + QStringLiteral(".png"));
    if (!APicture.save(path)) throw Exception(QStringLiteral("Cannot write ") + path);
    QTextStream(stdout) << path << "\n";
  }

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
  // The tour's windows remember themselves beside its database, not in the user's settings.
  for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
    QSettings::setPath(format, QSettings::UserScope, temp.path());
  TMainForm form(database);
  form.setWindowState(Qt::WindowNoState);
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
  tour.DealCards(form);
  tour.CardPrintPreview(form, deal);
  tour.FilteredGrid(form, deal, "DEAL_NUM", QStringLiteral("/01"));
  TObj* prod = DB->ObjList->GetObjByTable(QStringLiteral("PROD"));
  form.resize(1180, 640);
  tour.DataWindows(form, {prod, deal}, QStringLiteral("Мониторы"));
  tour.OpenMenu(form, "miWindow", QStringLiteral("main-window-menu-window"));
  tour.GridCommands(form, *static_cast<TMDIData*>(MDIList->Items(1))->WinData->WinTbl);
  tour.GroupCommands(form, *static_cast<TMDIData*>(MDIList->Items(0))->WinData);
  tour.DeleteQuestions(form, DB->ObjList->GetObjByTable(QStringLiteral("DEALPROD")),
                       *static_cast<TMDIData*>(MDIList->Items(0))->WinData,
                       QStringLiteral("Компьютеры"));
  tour.SelectionDialog(form, deal, "CLIENT_ID");
  tour.SelectionDialog(form, DB->ObjList->GetObjByTable(QStringLiteral("DEALPROD")), "PROD_ID",
                       QStringLiteral("Ноутбуки"));
  tour.TooLongText(form, DB->ObjList->GetObjByTable(QStringLiteral("CLIENT")), "CLIENT_INN",
                   QStringLiteral("7701234567890123"));
  tour.FieldPicker(form, DB->ObjList->GetObjByTable(QStringLiteral("FLD")),
                   {QStringLiteral("FLD_ID_AGR"), QStringLiteral("FLD_ID_AGR")},
                   QStringLiteral("selfld-fld-self"));
  tour.TemplateEditor(
      form, deal,
      {QStringLiteral("CLIENT_ID"), QStringLiteral("CURR_ID"), QStringLiteral("CURR_NAME")});
  tour.FormulaEditor(form, DB->ObjList->GetObjByTable(QStringLiteral("DEALPAYM")),
                     QStringLiteral("DEALPAYM_SUMRUB"));
  tour.OwnCommands(form);
  tour.OpenMenu(form, "miFile", QStringLiteral("main-window-menu-file"));
  tour.SummaryTable(form, deal);
  form.Area()->closeAllSubWindows();
  tour.History(form, deal, DB->ObjList->GetObjByTable(QStringLiteral("DEALPAYM")));
  tour.Configurator(form, deal);
  tour.Configurator(form, prod);
  tour.Access(form);
  // Read-only cards: the head of sales may read currencies but not change them.
  if (!DB->Login(QStringLiteral("sokolova"), PasswordOf(QStringLiteral("sokolova"))))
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
