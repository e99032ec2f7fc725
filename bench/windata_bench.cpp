// The products' data window on a large hierarchy: 5,000 product groups (50 top groups of 99
// subgroups each under the root) and 119,000 products: 20 in each subgroup, 20,000 in the
// root group.
//   open         creating the window, building its group tree and opening the root group's
//                first screen, against loading the hierarchy and opening the same grid alone;
//   switch       focusing another group (the grid reopens for it);
//   position     positioning on a product deep in the tree (its group is looked up, focused
//                and the grid opened on it);
//   delete       deleting a top group with its 99 subgroups: their 1,980 products move to the
//                root group and the 100 groups go, in one transaction; the bounds of all
//                groups are rewritten.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <cstdio>

#include "benchutil.h"
#include "db/fbclient.h"
#include "db/tdb.h"
#include "db/utils.h"
#include "layouts/tree.h"
#include "meta/obj.h"
#include "records/writebracket.h"
#include "ui/dialogs.h"
#include "ui/windata.h"
#include "ui/wintbl.h"

namespace {

constexpr int kTop = 50;
constexpr int kSub = 99;
constexpr int kPerSubGroup = 20;
constexpr int kInRoot = 20000;
constexpr int kRuns = 5;

void exec(TDB& ADb, const QString& AText) {
  TWriteBracket bracket;
  auto statement = ADb.CreateIBSQLC();
  statement->SetSql(AText, false);
  statement->ExecQuery();
  bracket.Commit();
}

// The groups go under the root after the demo's own ones; the products spread over the new
// subgroups, and kInRoot of them sit in the root group.
void generate(TDB& ADb) {
  exec(ADb,
       QStringLiteral(
           "execute block as\n"
           "  declare r integer;\n"
           "  declare t integer = 0;\n"
           "  declare s integer;\n"
           "  declare l integer;\n"
           "  declare g integer;\n"
           "  declare p integer;\n"
           "begin\n"
           "  select PRODGRP_RGT from PRODGRP where PRODGRP_ID = 1 into :r;\n"
           "  while (t < %1) do\n"
           "  begin\n"
           "    l = r + t * 200;\n"
           "    insert into PRODGRP (PRODGRP_ID, PRODGRP_LFT, PRODGRP_RGT, PRODGRP_NAME)\n"
           "      values (gen_id(PRODGRP_ID, 1), :l, :l + 199, 'Раздел ' || :t);\n"
           "    s = 0;\n"
           "    while (s < %2) do\n"
           "    begin\n"
           "      g = gen_id(PRODGRP_ID, 1);\n"
           "      insert into PRODGRP (PRODGRP_ID, PRODGRP_LFT, PRODGRP_RGT, PRODGRP_NAME)\n"
           "        values (:g, :l + 1 + 2 * :s, :l + 2 + 2 * :s, 'Группа ' || :t || '.' || :s);\n"
           "      p = 0;\n"
           "      while (p < %3) do\n"
           "      begin\n"
           "        insert into PROD (PROD_ID, PROD_NAME, PRODGRP_ID, PROD_PRICE)\n"
           "          values (gen_id(PROD_ID, 1), 'Товар ' || :g || '-' || :p, :g, 10 + :p);\n"
           "        p = p + 1;\n"
           "      end\n"
           "      s = s + 1;\n"
           "    end\n"
           "    t = t + 1;\n"
           "  end\n"
           "  update PRODGRP set PRODGRP_RGT = :r + %1 * 200 where PRODGRP_ID = 1;\n"
           "  p = 0;\n"
           "  while (p < %4) do\n"
           "  begin\n"
           "    insert into PROD (PROD_ID, PROD_NAME, PRODGRP_ID, PROD_PRICE)\n"
           "      values (gen_id(PROD_ID, 1), 'Товар без раздела ' || :p, 1, 5);\n"
           "    p = p + 1;\n"
           "  end\n"
           "end")
           .arg(kTop)
           .arg(kSub)
           .arg(kPerSubGroup)
           .arg(kInRoot));
}

int scalar(TDB& ADb, const QString& AText) {
  auto statement = ADb.CreateIBSQLS();
  fb::CloseOnExit closer(*statement);
  statement->SetSql(AText, false);
  statement->ExecQuery();
  return static_cast<int>(statement->Field(0).toInt());
}

// Answers the delete confirmation with "Да".
int answerYes(QDialog& ADialog) {
  if (auto* box = qobject_cast<QMessageBox*>(&ADialog)) {
    if (QAbstractButton* yes = box->button(QMessageBox::Yes)) yes->click();
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  TBenchDatabase bench;
  TDB& db = bench.LoadAsFirstUser();
  generate(db);
  TObj* prod = db.ObjList->GetObjByTable(QStringLiteral("PROD"));
  TObj* groups = prod->GetObjTreeLink()->ParentObj();
  std::printf("%d groups, %d products (%d in the root group)\n",
              scalar(db, QStringLiteral("select count(*) from PRODGRP")),
              scalar(db, QStringLiteral("select count(*) from PROD")),
              scalar(db, QStringLiteral("select count(*) from PROD where PRODGRP_ID = 1")));

  QWidget host;
  host.resize(900, 600);
  const double open = MedianSeconds(
      [&] {
        TWinData data(&host, &host);
        data.InitByUser(prod, nullptr, db.CurrentUserId, true);
        data.Open();
        QApplication::processEvents();
      },
      kRuns);
  const double alone = MedianSeconds(
      [&] {
        TTree tree;
        tree.Load(groups);
        TWinTbl grid(&host, &host);
        grid.InitByUser(prod, nullptr, db.CurrentUserId, true);
        grid.AttachGroupTree();
        grid.SetGroupId(1);
        grid.Open();
        QApplication::processEvents();
      },
      kRuns);
  std::printf("open:     %7.1f ms (hierarchy load and grid alone: %.1f ms)\n", open * 1000,
              alone * 1000);

  TWinData data(&host, &host);
  data.InitByUser(prod, nullptr, db.CurrentUserId, true);
  data.Open();
  const int firstSub =
      scalar(db, QStringLiteral("select min(PRODGRP_ID) from PRODGRP where PRODGRP_NAME = "
                                "'Группа 0.0'"));
  int next = 0;
  const double change = MedianSeconds(
      [&] {
        data.WinTreeGrp->SetFocusRecId(firstSub + 1 + (next++ % kSub));
        QApplication::processEvents();
      },
      kRuns);
  std::printf("switch:   %7.1f ms\n", change * 1000);

  const int deep =
      scalar(db, QStringLiteral("select max(PROD_ID) from PROD where PRODGRP_ID <> 1"));
  const double position = MedianSeconds(
      [&] {
        data.WinTreeGrp->SetFocusRecId(1);
        data.SetRecId(deep);
        QApplication::processEvents();
      },
      kRuns);
  std::printf("position: %7.1f ms (found: %s)\n", position * 1000,
              data.RecId() == Variant(deep) ? "yes" : "no");

  SetModalRunner(answerYes);
  int top = 0;
  const double remove = MedianSeconds(
      [&] {
        const int id = scalar(db, QStringLiteral("select PRODGRP_ID from PRODGRP where "
                                                 "PRODGRP_NAME = 'Раздел %1'")
                                      .arg(top++));
        data.WinTreeGrp->SetFocusRecId(id);
        data.WinTreeGrp->btDelClick();
        QApplication::processEvents();
      },
      kRuns);
  SetModalRunner({});
  std::printf(
      "delete:   %7.1f ms (a top group, its %d subgroups and %d products; root group now "
      "holds %d)\n",
      remove * 1000, kSub, kSub * kPerSubGroup,
      scalar(db, QStringLiteral("select count(*) from PROD where PRODGRP_ID = 1")));
  return 0;
}
