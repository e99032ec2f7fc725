/*
 * Fixture helpers for summary-table tests run through the configured main window. OpenST triggers
 * the menu action and takes the summary table subwindow now in front. The helpers then choose the
 * object in the combo box, drop fields from the object tree onto the row, column and data targets,
 * press toolbar buttons and read the visible headers. CloseST closes the window and waits until it
 * is deleted. DealsByClientAndMonth shows the order: the object is chosen before fields are
 * dropped.
 */
#pragma once
// The summary table window driven through the real main window, as a user drives it.

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QTreeWidget>

#include "configtest.h"
#include "reports/mdist.h"
#include "reports/winst.h"
#include "ui/wintreeobj.h"

// Readable failures.
inline void PrintTo(const Variant& AValue, std::ostream* AOut) {
  *AOut << Variant::typeName(AValue.type()).toStdString() << " " << AValue.toString().toStdString();
}
inline void PrintTo(const QString& AText, std::ostream* AOut) {
  *AOut << AText.toStdString();
}

class STTest : public ConfigTest {
 protected:
  // "Отчеты" → "Сводная таблица"; the window in front.
  TMDIST& OpenST() {
    MenuItem("miSumTable")->trigger();
    auto* window = qobject_cast<TMDIST*>(Form->Area()->currentSubWindow());
    if (!window) throw std::runtime_error("no summary table is in front");
    window->showMaximized();
    return *window;
  }
  static void CloseST(TMDIST& AWindow) {
    QPointer<TMDIST> closed(&AWindow);
    // close() only schedules deletion. Posted DeferredDelete events are sent until the pointer
    // clears, so the window is gone when CloseST returns.
    AWindow.close();
    while (closed) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  static void ChooseObj(TWinST& ASt, const QString& ACapt) {
    const int index = ASt.cbObj->findText(ACapt);
    ASSERT_GE(index, 0) << ACapt.toStdString();
    ASt.cbObj->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, which Qt sends only for user choices, so it is
    // emitted here to run the window's reaction to a choice.
    emit ASt.cbObj->activated(index);
  }
  // Focuses the field reached through AFields in the tree and drops it on APanel's control.
  static void Drop(TWinST& ASt, QObject* ATarget, const QStringList& AFields) {
    QTreeWidget* vt = ASt.WinTreeObj->vt;
    QTreeWidgetItem* node = nullptr;
    for (const QString& field : AFields) {
      // Each level is expanded before its children are searched, as a user opens a node.
      if (node) node->setExpanded(true);
      QTreeWidgetItem* found = nullptr;
      const int count = node ? node->childCount() : vt->topLevelItemCount();
      for (int i = 0; i < count && !found; ++i) {
        QTreeWidgetItem* child = node ? node->child(i) : vt->topLevelItem(i);
        if (TWinTreeObj::NodeFld(child)->Field() == field) found = child;
      }
      if (!found) throw std::runtime_error("no field " + field.toStdString());
      node = found;
    }
    vt->setCurrentItem(node);
    // AcceptsDrag is checked first, so a refused target fails here and not inside DragDrop.
    ASSERT_TRUE(ASt.AcceptsDrag(ATarget, vt));
    ASt.DragDrop(ATarget, vt);
  }
  static void PressST(TWinST& ASt, TBtnType AType) {
    ASt.WinToolBar->GetByBtnType(AType)->Btn->trigger();
  }
  // Deals by client (rows), month (columns) and sum.
  static void DealsByClientAndMonth(TWinST& ASt) {
    ChooseObj(ASt, QStringLiteral("Сделка"));
    Drop(ASt, ASt.pnRow, {"CLIENT_ID", "CLIENT_NAME"});
    Drop(ASt, ASt.beCol, {"DEAL_DATE"});
    Drop(ASt, ASt.pnDat, {"DEAL_SUM"});
  }
  static TAnswer NameCard(const QString& AName) {
    return [AName](QDialog& ACard) {
      Put(ACard, "ST_NAME", AName);
      PressOk(ACard);
    };
  }
  static QString Headers(const TWinST& ASt) {
    QStringList captions;
    for (int c = 0; c < ASt.Model->columnCount(); ++c)
      if (!ASt.vt->isColumnHidden(c))
        captions << ASt.Model->headerData(c, Qt::Horizontal).toString();
    return captions.join(QLatin1Char('|'));
  }
};
