#pragma once
// The access rights window driven through the real main window, as an administrator drives it.

#include <QAction>
#include <QMdiArea>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <functional>
#include <memory>
#include <stdexcept>

#include "access/mdiacc.h"
#include "access/winacc.h"
#include "app/mainform.h"
#include "app/registrations.h"
#include "db/tdb.h"
#include "db/utils.h"
#include "guitest.h"
#include "support/testdb.h"

class AccTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterWindowClasses();
    Form = std::make_unique<TMainForm>(File.Path());
    Form->resize(1100, 760);
  }
  void TearDown() override {
    Form.reset();
    ResetProgramFlags();
  }

  void Start(const QString& ALogin) {
    ModalScript script;
    script.Then(LogIn(ALogin, TestPassword(ALogin)));
    RunStartup(*Form);
    ASSERT_TRUE(Form->Inited());
  }
  // Logs out and in again as ALogin through "Авторизация".
  void Relogin(const QString& ALogin) {
    ModalScript script;
    script.Then(LogIn(ALogin, TestPassword(ALogin)));
    MenuItem("miLogin")->trigger();
    if (!Form->Inited()) throw std::runtime_error("the login failed");
  }

  QAction* MenuItem(const char* AName) {
    auto* item = Form->findChild<QAction*>(QString::fromLatin1(AName));
    if (!item) throw std::runtime_error(std::string("no menu item ") + AName);
    return item;
  }

  // "Настройки" → "Права доступа"; the window in front.
  TMDIAcc& OpenAcc() {
    MenuItem("miAcc")->trigger();
    auto* window = qobject_cast<TMDIAcc*>(Form->Area()->currentSubWindow());
    if (!window) throw std::runtime_error("no access window is in front");
    window->showMaximized();
    return *window;
  }

  static QTreeWidgetItem* Find(QTreeWidget* ATree, const QString& AText) {
    const auto items = ATree->findItems(AText, Qt::MatchExactly | Qt::MatchRecursive);
    if (items.size() != 1) throw std::runtime_error("no single node " + AText.toStdString());
    return items.front();
  }
  // A click on a node of the group tree or of the object list.
  static void Choose(QTreeWidget* ATree, const QString& AText) {
    QTreeWidgetItem* item = Find(ATree, AText);
    for (QTreeWidgetItem* p = item->parent(); p; p = p->parent()) p->setExpanded(true);
    ATree->setCurrentItem(item);
  }
  // The space key on a node of the rights tree, as a user ticks its check element.
  static void Tick(TWinUsrObjAcc& AWin, QTreeWidgetItem* AItem) {
    AWin.vt->setCurrentItem(AItem);
    QTest::keyClick(AWin.vt, Qt::Key_Space);
  }
  static void Tick(TWinUsrObjAcc& AWin, QTreeWidgetItem* AParent, const QString& AText) {
    for (int i = 0; i < AParent->childCount(); ++i)
      if (AParent->child(i)->text(0) == AText) return Tick(AWin, AParent->child(i));
    throw std::runtime_error("no node " + AText.toStdString());
  }
  // Pops up the level menu of a group or user (by its node text) and chooses ALevel in it.
  static void SetLevel(TWinUsrObjAcc& AWin, const QString& AOwner, const QString& ALevel) {
    Tick(AWin, Find(AWin.vt, AOwner));
    QMenu* menu = AWin.pmGrp->isVisible() ? AWin.pmGrp : AWin.pmUsr;
    if (!menu->isVisible()) throw std::runtime_error("no level menu popped up");
    for (QAction* action : menu->actions())
      if (action->text() == ALevel) {
        menu->hide();
        action->trigger();
        return;
      }
    throw std::runtime_error("no level " + ALevel.toStdString());
  }

  // The rights tree as shown: check boxes "[x]"/"[ ]", radio buttons "(*)"/"( )", level
  // buttons "[v]", two blanks per level; hidden nodes are left out.
  static QString Shown(const TWinUsrObjAcc& AWin) {
    QStringList lines;
    std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* AItem, int ADepth) {
      if (AItem->isHidden()) return;
      QString mark;
      const QVariant state = AItem->data(0, Qt::CheckStateRole);
      if (state.isValid()) {
        const bool on = state.toInt() == Qt::Checked;
        switch (AItem->data(0, TWinUsrObjAcc::CheckKindRole).toInt()) {
          case TWinUsrObjAcc::ckRadio:
            mark = on ? "(*) " : "( ) ";
            break;
          case TWinUsrObjAcc::ckButton:
            mark = "[v] ";
            break;
          default:
            mark = on ? "[x] " : "[ ] ";
        }
      }
      lines << QString(ADepth * 2, ' ') + mark + AItem->text(0);
      for (int i = 0; i < AItem->childCount(); ++i) walk(AItem->child(i), ADepth + 1);
    };
    for (int i = 0; i < AWin.vt->topLevelItemCount(); ++i) walk(AWin.vt->topLevelItem(i), 0);
    return lines.join('\n');
  }

  static int Int(const QString& ASql, std::initializer_list<Variant> AValues = {}) {
    return VarAsInt(Scalar(ASql, AValues));
  }
  // Every stored right, one line per row of UOA, UGA and UUA.
  static QString AllRights() {
    auto s = DB->CreateIBSQLS();
    QStringList rows;
    for (const char* sql :
         {"select UOA_ID || ':' || USR_ID || ':' || OBJ_ID || ':' || coalesce(NOOWNACC_ID, '-') "
          "|| ':' || coalesce(OWNACC_ID, '-') || ':' || UOA_ADD || ':' || UOA_TREE from UOA "
          "order by UOA_ID",
          "select 'G' || UGA_ID || ':' || UOA_ID || ':' || USRGRP_ID || ':' || ACC_ID from UGA "
          "order by UGA_ID",
          "select 'U' || UUA_ID || ':' || UOA_ID || ':' || USR_ID || ':' || ACC_ID from UUA "
          "order by UUA_ID"}) {
      s->SetSql(sql);
      for (s->ExecQuery(); !s->Eof(); s->Next()) rows << s->Field(0).toString();
      s->Close();
    }
    return rows.join('\n');
  }

  TestDatabase File;
  std::unique_ptr<TMainForm> Form;
};
