/*
 * Tests of the grid's table model and its text helpers. The free tests check ColumnWidth, CellText
 * and CellEditText under a switched program locale, and the TRow value store. The TblModelTest
 * fixture loads the logged-in demo user's layout of an object into a TTbl and builds a TTblModel
 * on it under Qt's fatal model tester. The tests then exercise batched fetching, rows limited by
 * rights, captions, FindRow's limit, single-row refresh, insert and delete, in-memory edits and
 * check marks, link layouts and the statements reported before opening.
 */
#include <QAbstractItemModelTester>
#include <QMimeData>

#include "db/uihooks.h"
#include "db/utils.h"
#include "guitest.h"
#include "layouts/tbl.h"
#include "meta/obj.h"
#include "sql/filter.h"
#include "sql/sqlbuilder.h"
#include "support/debugmessages.h"
#include "support/expect.h"
#include "ui/application.h"
#include "ui/tblmodel.h"

namespace {

TEST(TblGridText, ColumnWidthsFollowTheFieldType) {
  const std::pair<TFldType, int> cases[] = {{ftPK, 50},       {ftInt, 50},       {ftBoolean, 50},
                                            {ftNum182, 100},  {ftNum183, 100},   {ftNum184, 100},
                                            {ftDate, 70},     {ftString, 150},   {ftFK, 150},
                                            {ftFormula, 150}, {ftObjTempl, 150}, {ftNone, 150}};
  // The type is streamed into the failure message to name the case that failed.
  for (const auto& [type, width] : cases) EXPECT_EQ(ColumnWidth(type), width) << type;
}

TEST(TblGridText, ACaptionWidensItsColumnUpToALimitButNeverNarrowsIt) {
  // Each case is {type, caption width, expected width}. ftInt with a caption of 20 keeps its 50,
  // while 120 widens it to 120. ftString with 480 stops at 300, and ftBoolean with 0 keeps 50.
  const std::tuple<TFldType, int, int> cases[] = {
      {ftInt, 20, 50},      {ftInt, 120, 120},    {ftNum182, 90, 100},
      {ftNum182, 180, 180}, {ftDate, 70, 70},     {ftString, 299, 299},
      {ftString, 300, 300}, {ftString, 480, 300}, {ftBoolean, 0, 50}};
  for (const auto& [type, caption, width] : cases)
    EXPECT_EQ(ColumnWidth(type, caption), width) << type << " " << caption;
}

class LocaleScope {
 public:
  // FOld is taken from the default locale before ApplyProgramLocale changes it. The destructor
  // puts it back as the default when the scope ends.
  explicit LocaleScope(const QLocale& ALocale) : FOld(QLocale()) { ApplyProgramLocale(ALocale); }
  ~LocaleScope() { QLocale::setDefault(FOld); }

 private:
  QLocale FOld;
};

TEST(TblGridText, CellsShowNumbersInTheProgramLocaleAndYesForTrueBooleans) {
  struct Case {
    Variant Value;
    TFldType Type;
    const char* Russian;  // shown, with a no-break space between the groups
    const char* English;  // shown in the English (United States) locale
    const char* Edit;     // the editor's plain digits in the Russian locale
  };
  // Fixed4 holds ten thousand units per one, as FromUnits(25000) showing "2,5" shows. So
  // FromUnits(-50) is -0.005, which shows as "-0,01" with two decimals. FromUnits(12345678) is
  // 1234.5678, which ftNum183 shows as "1 234,568".
  const Case cases[] = {
      {Variant::Null(), ftString, "", "", ""},
      {Variant::Null(), ftNum182, "", "", ""},
      {Variant::Null(), ftBoolean, "", "", ""},
      {Variant(1), ftBoolean, "да", "да", "да"},
      {Variant(0), ftBoolean, "", "", ""},
      {Variant(42), ftInt, "42", "42", "42"},
      {Variant(1234567), ftInt, "1\u00a0234\u00a0567", "1,234,567", "1234567"},
      {Variant(-4500), ftInt, "-4\u00a0500", "-4,500", "-4500"},
      // Keys are numbers to find a record by, not amounts: never grouped.
      {Variant(12345), ftPK, "12345", "12345", "12345"},
      // Money keeps both decimals.
      {Variant(1234.5), ftNum182, "1\u00a0234,50", "1,234.50", "1234,5"},
      {Variant(Fixed4::FromInt(7)), ftNum182, "7,00", "7.00", "7"},
      {Variant(Fixed4::FromUnits(-50)), ftNum182, "-0,01", "-0.01", "-0,01"},
      {Variant(Fixed4::FromUnits(-5000)), ftNum182, "-0,50", "-0.50", "-0,5"},
      // Fixed-point values from the engine show every digit exactly.
      {Variant(Fixed4::FromUnits(8071941460246800)), ftNum182, "807\u00a0194\u00a0146\u00a0024,68",
       "807,194,146,024.68", "807194146024,68"},
      {Variant(Fixed4::FromUnits(-Fixed4::kMaxUnits)), ftNum184,
       "-922\u00a0337\u00a0203\u00a0685\u00a0477,5807", "-922,337,203,685,477.5807",
       "-922337203685477,5807"},
      // The finer numbers drop trailing zeros as the cards do.
      {Variant(Fixed4::FromUnits(25000)), ftNum184, "2,5", "2.5", "2,5"},
      {Variant(Fixed4::FromUnits(12345678)), ftNum183, "1\u00a0234,568", "1,234.568", "1234,568"},
      {Variant(QDate(2024, 3, 7)), ftDate, "07.03.2024", "07.03.2024", "07.03.2024"},
      {Variant("Ромашка"), ftString, "Ромашка", "Ромашка", "Ромашка"},
      // No field-type formatting: a number in a text field shows as it is.
      {Variant(12345), ftString, "12345", "12345", "12345"},
  };
  // The Russian locale comes first, then English. The editor text is checked only under the
  // Russian locale.
  for (const bool russian : {true, false}) {
    LocaleScope locale(russian ? QLocale(QLocale::Russian, QLocale::Russia)
                               : QLocale(QLocale::English, QLocale::UnitedStates));
    for (const Case& c : cases) {
      const QString expected = QString::fromUtf8(russian ? c.Russian : c.English);
      // c.Russian is streamed to name the case, since the value alone may not identify it.
      EXPECT_EQ(CellText(c.Value, c.Type), expected) << c.Russian;
      if (russian) {
        EXPECT_EQ(CellEditText(c.Value, c.Type), QString::fromUtf8(c.Edit)) << c.Edit;
      }
    }
  }
}

TEST(TblGridRow, KeepsEveryKindOfValueAndItsCheckMark) {
  // 1 << 40 needs more than 32 bits, so this checks that wide integers survive the store.
  const QList<Variant> values{Variant(qint64(1) << 40),
                              Variant("Ёлка «Север»"),
                              Variant(""),
                              Variant::Null(),
                              Variant(2.75),
                              Variant(true),
                              Variant(QDate(1999, 12, 31)),
                              Variant(-7),
                              Variant(Fixed4::FromUnits(Fixed4::kMaxUnits))};
  TRow row(values);
  ASSERT_EQ(row.Count(), values.size());
  for (int i = 0; i < row.Count(); ++i) {
    EXPECT_EQ(row.Value(i), values[i]) << i;
    // The type is compared too, so a value that is equal only after conversion still fails.
    EXPECT_EQ(row.Value(i).type(), values[i].type()) << i;
  }
  EXPECT_FALSE(row.Checked());
  row.SetChecked(true);
  row.SetValue(1, Variant("короче"));
  EXPECT_EQ(row.Value(1), Variant("короче"));
  EXPECT_EQ(row.Value(2), Variant(""));
  EXPECT_EQ(row.Value(6), values[6]);
  EXPECT_TRUE(row.Checked());
  // Index 9 is one past the nine stored values.
  EXPECT_THROW(row.Value(9), std::out_of_range);
  EXPECT_THROW(row.SetValue(-1, Variant(1)), std::out_of_range);
  // Compact: a header, 16 bytes a value, the characters of the strings.
  EXPECT_LE(row.BlockSize(), 8 + 16 * 9 + 2 * QString("короче").size());
}

class TblModelTest : public DemoGuiTest {
 protected:
  // Looks the object up by its table name in the database's object list.
  TObj* Obj(const char* ATable) { return DB->ObjList->GetObjByTable(ATable); }
  int Int(const QString& ASql, std::initializer_list<Variant> AValues = {}) {
    return VarAsInt(Scalar(ASql, AValues));
  }
  // The model on the user's layout of an object (or of a link), under Qt's model tester.
  void OpenOn(TObj* AObj, TObjLink* ALink = nullptr, const Variant& AParentId = Variant::Null(),
              int ABatch = 10) {
    // Tester and model go first because they hold on to the TTbl about to be replaced.
    Tester.reset();
    Model.reset();
    Tbl = std::make_unique<TTbl>();
    ASSERT_TRUE(Tbl->LoadByUser(AObj, ALink, DB->CurrentUserId, false));
    Model = std::make_unique<TTblModel>();
    Tester = std::make_unique<QAbstractItemModelTester>(
        Model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // BatchSize is set before SetTbl and Open, so the very first fetch already uses it: opening
    // with 5 gives Count 5.
    Model->BatchSize = ABatch;
    Model->SetTbl(Tbl.get());
    // For a link layout, the parent key goes into the root of the parent filter so only that
    // record's children are selected. Open is told whether a link is in use.
    if (ALink) Model->ParentFilter().RootFilterTree->SetValue(AParentId);
    Model->Open(ALink != nullptr);
  }
  // Column of the model showing a field of the listed object.
  int Column(const char* AField) {
    for (int c = 0; c < Model->columnCount(); ++c)
      if (Model->Columns()[c]->Fld()->Field() == AField) return c;
    ADD_FAILURE() << "no column " << AField;
    return -1;
  }
  QString Text(int ARow, int AColumn) {
    return Model->data(Model->index(ARow, AColumn)).toString();
  }
  void TearDown() override {
    // Torn down in dependency order: the tester watches the model, and the model uses the TTbl.
    Tester.reset();
    Model.reset();
    Tbl.reset();
    DemoGuiTest::TearDown();
  }

  std::unique_ptr<TTbl> Tbl;
  std::unique_ptr<TTblModel> Model;
  std::unique_ptr<QAbstractItemModelTester> Tester;
};

TEST_F(TblModelTest, FetchesInBatchesAsTheViewAsksAndListsWhatTheRightsAllow) {
  struct Case {
    const char* Login;
    const char* Count;
  };
  const Case cases[] = {
      {"sokolova", "select count(*) from DEAL"},
      {"ivanov",
       "select count(*) from DEAL D join USR U on U.USR_ID = D.USR_ID "
       "where U.USR_LOGIN = 'ivanov'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Login);
    LoginAs(c.Login);
    const int total = Int(c.Count);
    // More than 12 rows, so two batches of 5 cannot reach the end before GotoEnd.
    ASSERT_GT(total, 12);
    OpenOn(Obj("DEAL"), nullptr, Variant::Null(), 5);
    EXPECT_TRUE(Model->Active());
    EXPECT_EQ(Model->Count(), 5);
    EXPECT_TRUE(Model->canFetchMore(QModelIndex()));
    Model->fetchMore(QModelIndex());
    EXPECT_EQ(Model->Count(), 10);
    Model->GotoEnd();
    // The count must equal the login's own count query: every deal for sokolova, only his own for
    // ivanov.
    EXPECT_EQ(Model->Count(), total);
    EXPECT_FALSE(Model->canFetchMore(QModelIndex()));
    // Still open at the end: commands that need an open select stay available.
    EXPECT_TRUE(Model->Active());
    Model->Close();
    EXPECT_FALSE(Model->Active());
    // After Close the model reports no rows.
    EXPECT_EQ(Model->rowCount(), 0);
  }
}

TEST_F(TblModelTest, ColumnsAreTheLayoutLeavesWithLongCaptions) {
  LoginAs("sokolova");
  OpenOn(Obj("DEAL"));
  TObj* deal = Obj("DEAL");
  ASSERT_EQ(Model->columnCount(), 8);
  const int client = Column("CLIENT_NAME");
  ASSERT_GE(client, 0);
  // A column reached through a reference is captioned with the reference's caption, then '>', then
  // the target field's caption.
  EXPECT_EQ(Model->headerData(client, Qt::Horizontal).toString(),
            deal->GetFldByField("CLIENT_ID")->Capt() + ">" +
                Obj("CLIENT")->GetFldByField("CLIENT_NAME")->Capt());
  EXPECT_EQ(Model->headerData(Column("DEAL_DATE"), Qt::Horizontal).toString(),
            deal->GetFldByField("DEAL_DATE")->Capt());
  // Each cell shows the column's value of the record in that row.
  const Variant id = Model->RecIdAt(0);
  EXPECT_EQ(Text(0, Column("DEAL_NUM")),
            Scalar("select DEAL_NUM from DEAL where DEAL_ID = :0", {id}).toString());
  EXPECT_EQ(Text(0, client), Scalar("select C.CLIENT_NAME from DEAL D join CLIENT C on "
                                    "C.CLIENT_ID = D.CLIENT_ID where D.DEAL_ID = :0",
                                    {id})
                                 .toString());
}

TEST_F(TblModelTest, FindsARecordOnlyAmongTheFirstHundredRows) {
  LoginAs("sokolova");
  ASSERT_GT(Int("select count(*) from DEALPROD"), 150);
  OpenOn(Obj("DEALPROD"));
  // The record of row 150 and of row 60, as the select gives them.
  auto probe = DB->CreateIBSQLS();
  // The probe runs the model's own select with the model's parameters, so its row order matches
  // the model's rows.
  probe->SetSql(Model->IBSQLSelect().Sql());
  Model->SelectSQL().SetParams(*probe);
  probe->ExecQuery();
  Variant row60, row150;
  // Rows are counted from 0, so row60 is the 61st record. The loop stops right after reading row
  // 150.
  for (int i = 0; i <= 150; probe->Next(), ++i) {
    if (i == 60) row60 = probe->Field(Model->SelectSQL().PKSQLFldIndex);
    if (i == 150) row150 = probe->Field(Model->SelectSQL().PKSQLFldIndex);
  }
  probe->Close();
  // FindRow with 100 searches only the first 100 rows. Row 60 is found at index 60, while row 150
  // gives -1 even though the record is in the select.
  EXPECT_EQ(Model->FindRow(row60, 100), 60);
  EXPECT_EQ(Model->FindRow(row150, 100), -1);
  // The search fetched what it read, no more than the batch past the hundredth row.
  EXPECT_GE(Model->Count(), 100);
  // Fetching stops within one batch of 10 past row 100, hence at least 100 and at most 110 rows.
  EXPECT_LE(Model->Count(), 110);
}

TEST_F(TblModelTest, RefreshInsertAndDeleteWorkOnOneRecord) {
  LoginAs("sokolova");
  OpenOn(Obj("DEAL"));
  const int note = Column("DEAL_NOTE");
  const Variant first = Model->RecIdAt(0), second = Model->RecIdAt(1);
  InTransaction([&] {
    Write("update DEAL set DEAL_NOTE = 'Изменено в карточке' where DEAL_ID = :0", {second});
  });
  // Only the refreshed row changes; the grid is not reopened.
  ASSERT_TRUE(Model->RefreshRow(1, VarAsInt(second)));
  EXPECT_EQ(Text(1, note), "Изменено в карточке");
  EXPECT_EQ(Model->RecIdAt(0), first);
  EXPECT_EQ(Model->RecIdAt(1), second);

  // A new record enters where it is put.
  const Variant newId = Scalar("select gen_id(DEAL_ID, 1) from RDB$DATABASE");
  InTransaction([&] {
    Write(
        "insert into DEAL (DEAL_ID, DEAL_NUM, DEAL_DATE, CLIENT_ID, USR_ID, CURR_ID) "
        "select :0, 'Н-1', current_date, CLIENT_ID, USR_ID, CURR_ID from DEAL "
        "where DEAL_ID = :1",
        {newId, first});
  });
  // InsertRow reads the record by key and places it at row 0, which moves first down to row 1.
  ASSERT_TRUE(Model->InsertRow(0, VarAsInt(newId)));
  EXPECT_EQ(Model->RecIdAt(0), newId);
  EXPECT_EQ(Model->RecIdAt(1), first);
  EXPECT_EQ(Text(0, Column("DEAL_NUM")), "Н-1");
  // A key the refresh does not return adds nothing and changes nothing.
  EXPECT_FALSE(Model->InsertRow(0, 999999));
  EXPECT_FALSE(Model->RefreshRow(0, 999999));
  EXPECT_EQ(Model->RecIdAt(0), newId);

  // DeleteRec removes the record from the database only; its row stays in the model until
  // RemoveRow below.
  InTransaction([&] { Model->DeleteRec(newId); });
  EXPECT_TRUE(Scalar("select DEAL_ID from DEAL where DEAL_ID = :0", {newId}).isNull());
  // Deleting it again (another window deleted it meanwhile) is an error, not a silent success.
  EXPECT_EQ(ErrorOf([&] { InTransaction([&] { Model->DeleteRec(newId); }); }),
            QStringLiteral("Запись объекта \"%1\" с кодом %2 не найдена: возможно, ее уже удалили.")
                .arg(Obj("DEAL")->Capt())
                .arg(VarAsInt(newId)));
  // With row 0 removed, the first two rows are back to how they were before the insert.
  Model->RemoveRow(0);
  EXPECT_EQ(Model->RecIdAt(0), first);
  EXPECT_EQ(Model->RecIdAt(1), second);
}

TEST_F(TblModelTest, EditedCellsAndCheckMarksStayInTheRowStore) {
  LoginAs("sokolova");
  OpenOn(Obj("DEAL"));
  const int sum = Column("DEAL_SUM");
  const QModelIndex cell = Model->index(2, sum);
  // A column is read-only until its Editable is set, and setData is refused until then.
  EXPECT_FALSE(Model->flags(cell) & Qt::ItemIsEditable);
  EXPECT_FALSE(Model->setData(cell, "12.5", Qt::EditRole));
  Model->Columns()[sum]->Editable = true;
  EXPECT_TRUE(Model->flags(cell) & Qt::ItemIsEditable);
  // Editable cells get a light blue background of RGB(223, 223, 255).
  EXPECT_EQ(Model->data(cell, Qt::BackgroundRole).value<QColor>(), QColor(223, 223, 255));
  const Variant id = Model->RecIdAt(2);
  const Variant stored = Scalar("select DEAL_SUM from DEAL where DEAL_ID = :0", {id});
  EXPECT_TRUE(Model->setData(cell, "12.5", Qt::EditRole));
  // "12.5" is stored in the row as the Variant 12.5 and shown with two decimals and a decimal
  // comma.
  EXPECT_EQ(Model->ValueAt(2, Model->Columns()[sum]->ColNum), Variant(12.5));
  EXPECT_EQ(Text(2, sum), "12,50");
  // Nothing reaches the database.
  EXPECT_EQ(Scalar("select DEAL_SUM from DEAL where DEAL_ID = :0", {id}), stored);
  {
    ModalScript script;
    script.Then(ErrorBox("Значение \"много\" не является числом."));
    // Text that is not a number makes setData show an error box, which the script answers, and
    // return false. The stored 12,50 stays.
    EXPECT_FALSE(Model->setData(cell, "много", Qt::EditRole));
  }
  EXPECT_EQ(Text(2, sum), "12,50");

  EXPECT_FALSE(Model->flags(Model->index(0, 0)) & Qt::ItemIsUserCheckable);
  // Check marks are off by default; turning them on makes the cells of column 0 checkable.
  Model->SetCheckSupport(true);
  EXPECT_TRUE(Model->flags(Model->index(0, 0)) & Qt::ItemIsUserCheckable);
  EXPECT_EQ(Model->data(Model->index(3, 0), Qt::CheckStateRole), Qt::Unchecked);
  EXPECT_TRUE(Model->setData(Model->index(3, 0), Qt::Checked, Qt::CheckStateRole));
  EXPECT_TRUE(Model->IsRowChecked(3));
  // A refreshed row keeps its mark.
  ASSERT_TRUE(Model->RefreshRow(3, VarAsInt(Model->RecIdAt(3))));
  EXPECT_TRUE(Model->IsRowChecked(3));
  EXPECT_FALSE(Model->IsRowChecked(2));

  // With DragFrom set, cells can be dragged, and the mime data carries the row's record key under
  // kRecIdMime as Latin-1 text.
  Model->DragFrom = true;
  EXPECT_TRUE(Model->flags(Model->index(1, 1)) & Qt::ItemIsDragEnabled);
  std::unique_ptr<QMimeData> mime(Model->mimeData({Model->index(1, 1)}));
  EXPECT_EQ(mime->data(TTblModel::kRecIdMime), Model->RecIdAt(1).toString().toLatin1());
}

TEST_F(TblModelTest, ALinkLayoutListsTheChildrenOfTheParentRecord) {
  LoginAs("sokolova");
  // The first deal with more than one line is chosen, so a list of a single row cannot pass by
  // chance.
  const Variant deal = Scalar(
      "select first 1 DEAL_ID from DEALPROD group by DEAL_ID "
      "having count(*) > 1 order by DEAL_ID");
  TObjLink* link = Obj("DEAL")->ChildList.GetByChiObjTable("DEALPROD");
  ASSERT_NE(link, nullptr);
  OpenOn(Obj("DEAL"), link, deal);
  Model->GotoEnd();
  // After GotoEnd, the count must match the deal's DEALPROD rows, and each listed line must belong
  // to that deal.
  EXPECT_EQ(Model->Count(), Int("select count(*) from DEALPROD where DEAL_ID = :0", {deal}));
  for (int i = 0; i < Model->Count(); ++i)
    EXPECT_EQ(Scalar("select DEAL_ID from DEALPROD where DEALPROD_ID = :0", {Model->RecIdAt(i)}),
              deal);
}

TEST_F(TblModelTest, ShowsTheThreeStatementsBeforeRunningThem) {
  LoginAs("sokolova");
  // DebugMessages collects the messages shown while it lives. Opening must produce exactly one of
  // them.
  DebugMessages messages;
  OpenOn(Obj("DEAL"));
  ASSERT_EQ(messages.Messages.size(), 1);
  const QString caption = Obj("DEAL")->Capt();
  // The single message joins the select, refresh and delete statements, each after its caption and
  // separated by "\r\r", in that order.
  EXPECT_EQ(messages.Messages[0], "Запрос ВЫБОРКИ для таблицы объекта \"" + caption + "\"\r\r" +
                                      Model->IBSQLSelect().Sql() +
                                      "\r\rЗапрос РЕФРЕША записи для объекта \"" + caption +
                                      "\"\r\r" + Model->RefreshSQL().GetSelectSQL() +
                                      "\r\rЗапрос УДАЛЕНИЯ записи для объекта \"" + caption +
                                      "\"\r\r" + Model->DeleteSQL().GetDeleteSQL());
  // The refresh selects one record by the key parameter :0 on the alias T0.
  EXPECT_TRUE(Model->RefreshSQL().GetSelectSQL().contains("T0.DEAL_ID = :0"));
  EXPECT_TRUE(Model->DeleteSQL().GetDeleteSQL().startsWith("delete\r\nfrom\r\n  DEAL T0\r\n"));
}

}  // namespace
