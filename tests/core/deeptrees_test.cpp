// Stored filters and formulas of any depth on the demo database: a tree up to the limit is used
// as stored, a deeper one is refused when loaded (a formula only for its own field, so the
// catalogue still loads), and neither ever costs the program its stack.
#include <gtest/gtest.h>

#include "db/format.h"
#include "db/uihooks.h"
#include "meta/formula.h"
#include "meta/nestedset.h"
#include "meta/obj.h"
#include "sql/filter.h"
#include "sql/sqlbuilder.h"
#include "support/demodb.h"
#include "support/expect.h"

namespace {

// Keeps what the core shows while it lives.
class ShownMessages : public TUserInterface {
 public:
  ShownMessages() : FOld(UserInterface()) { SetUserInterface(this); }
  ~ShownMessages() override { SetUserInterface(FOld); }
  void ShowError(const QString& AText, QObject*) override { Texts << AText; }
  void ShowMessage(const QString& AText) override { Texts << AText; }
  QStringList Texts;

 private:
  TUserInterface* FOld;
};

class DeepTrees : public DemoDbTest {
 protected:
  static int Code(const char* ATable, const char* ASId) {
    return Int(QStringLiteral("select %1_ID from %1 where %1_SID = :0").arg(ATable), {ASId});
  }
  // Writes a chain of ADepth rows into ATable (root at Lft 1) in one statement, so that even
  // tens of thousands of levels take a moment: AInner is the column list of an inner node, ALeaf
  // that of the last one, both after the key and the bounds.
  static void Chain(const QString& ATable, const QString& AColumns, int ADepth,
                    const QString& AInner, const QString& ALeaf) {
    const QString sql =
        QStringLiteral(
            "execute block as\n"
            "declare i integer = 0;\n"
            "begin\n"
            "  while (i < %1) do\n"
            "  begin\n"
            "    if (i < %1 - 1) then\n"
            "      insert into %2 (%2_ID, %2_LFT, %2_RGT, %3) values (next value for %2_ID, "
            ":i + 1, 2 * %1 - :i, %4);\n"
            "    else\n"
            "      insert into %2 (%2_ID, %2_LFT, %2_RGT, %3) values (next value for %2_ID, "
            ":i + 1, 2 * %1 - :i, %5);\n"
            "    i = i + 1;\n"
            "  end\n"
            "end")
            .arg(ADepth)
            .arg(ATable, AColumns, AInner, ALeaf);
    InTransaction([&] {
      auto s = DB->CreateIBSQLC();
      s->SetSql(sql, false);
      s->ExecQuery();
    });
  }

  // A stored filter on the products, ADepth levels deep: "and" nodes down to one condition that
  // every product meets (a name is given).
  int DeepFilter(int ADepth) {
    const int id = DB->GetGenId("FLTR_ID");
    ExecWrite(QStringLiteral("insert into FLTR (FLTR_ID, OBJ_ID, FLTR_SID, FLTR_CAPT, FLTR_ALWAYS, "
                             "FLTR_DEV) values (%1, %2, 'Deep', 'Глубокий', 0, 0)")
                  .arg(id)
                  .arg(Obj("PROD")->Id()));
    Chain(QStringLiteral("FLTRTREE"),
          QStringLiteral("FLTR_ID, FLTRTRTP_ID, FLTRTREE_NOT, FLTRTREE_HASPATH, FLD_ID"), ADepth,
          QStringLiteral("%1, %2, 0, 0, null").arg(id).arg(Code("FLTRTRTP", "And")),
          QStringLiteral("%1, %2, 1, 0, %3")
              .arg(id)
              .arg(Code("FLTRTRTP", "Empty"))
              .arg(Obj("PROD")->GetFldByField("PROD_NAME")->Id()));
    return id;
  }

  // The formula of a line's amount replaced by ADepth levels of one-argument sums over the
  // constant 5.
  static void DeepAmountFormula(int ADepth) {
    const int pay =
        Int("select F.FLD_ID from FLD F join OBJ O on O.OBJ_ID = F.OBJ_ID "
            "where O.OBJ_TABLE = 'DEALPROD' and F.FLD_FIELD = 'DEALPROD_PAY'");
    ExecWrite(QStringLiteral("delete from FRMLTREE where FLD_ID = %1").arg(pay));
    Chain(QStringLiteral("FRMLTREE"),
          QStringLiteral("FLD_ID, FRMLFUNC_ID, FRMLTREE_VALUE, FRMLTREE_HASPATH"), ADepth,
          QStringLiteral("%1, %2, null, 0").arg(pay).arg(Code("FRMLFUNC", "Add")),
          QStringLiteral("%1, null, '5', 0").arg(pay));
  }
};

TEST_F(DeepTrees, AFilterUpToTheLimitIsUsedAndADeeperOneIsRefusedWhenLoaded) {
  LoginAs("zuvard");
  const int products = Int("select count(*) from PROD");
  struct Case {
    int Depth;
    bool Loads;
  };
  for (const Case& c :
       {Case{MaxTreeDepth, true}, Case{MaxTreeDepth + 1, false}, Case{50000, false}}) {
    SCOPED_TRACE(c.Depth);
    const int id = DeepFilter(c.Depth);
    TFilter filter;
    filter.RaiseLoad = true;
    if (!c.Loads) {
      try {
        filter.LoadById(id);
        FAIL() << "loaded";
      } catch (const ExceptionPos& e) {
        EXPECT_EQ(e.Message(),
                  Format(QStringLiteral("Фильтр \"Глубокий\" не загружен: его дерево условий "
                                        "глубже %d уровней."),
                         {MaxTreeDepth}));
      }
      continue;
    }
    ASSERT_TRUE(filter.LoadById(id));
    // Rendered, bound and run by the engine as one condition.
    TSQL sql;
    sql.SetObj(Obj("PROD"));
    sql.AddFld(Obj("PROD")->PKFld);
    sql.AddFilter(&filter);
    auto s = DB->CreateIBSQLS();
    s->SetSql(sql.GetSelectSQL());
    sql.SetParams(*s);
    int rows = 0;
    for (s->ExecQuery(); !s->Eof(); s->Next()) ++rows;
    EXPECT_EQ(rows, products);
  }
}

TEST_F(DeepTrees, AFormulaBeyondTheLimitIsDroppedForItsFieldAtLoginWithAMessage) {
  struct Case {
    int Depth;
    bool Kept;
  };
  for (const Case& c :
       {Case{MaxTreeDepth, true}, Case{MaxTreeDepth + 1, false}, Case{20000, false}}) {
    SCOPED_TRACE(c.Depth);
    DeepAmountFormula(c.Depth);
    ShownMessages shown;
    DB->Load();
    const QString dropped =
        Format(QStringLiteral("Формула поля \"Сумма\" объекта \"Товар сделки\" не загружена: ее "
                              "дерево глубже %d уровней."),
               {MaxTreeDepth});
    EXPECT_EQ(shown.Texts, c.Kept ? QStringList() : QStringList{dropped});
    // The catalogue loaded whole: the other formulas of the object are there, and users log in.
    LoginAs("zuvard");
    TObj* line = Obj("DEALPROD");
    EXPECT_NE(line->GetFldByField("DEALPROD_PRICE")->Formula().FormulaTreeRoot, nullptr);
    TFld* pay = line->GetFldByField("DEALPROD_PAY");
    ASSERT_EQ(pay->Formula().FormulaTreeRoot != nullptr, c.Kept);
    if (!c.Kept) continue;
    // Evaluated through every level in a new line's editor.
    auto atr = Editor("DEALPROD");
    atr->SetDefaultValues(Obj("DEAL")->ChildList.GetBySId("DealProd"),
                          Int("select min(DEAL_ID) from DEAL"));
    EXPECT_EQ(V(*atr, "DEALPROD_PAY").toDouble(), 5.0);
    EXPECT_EQ(pay->Formula().Text(), "5");
  }
}

TEST_F(DeepTrees, TreesBuiltDeeperThanTheLimitAreRefusedBeforeAnyWalkAndFreedWithoutRecursion) {
  LoginAs("zuvard");
  for (const int depth : {MaxTreeDepth + 1, 50000}) {
    SCOPED_TRACE(depth);
    TFilter filter;
    filter.RootFilterTree = TFilterTree::CreateByType(fttAnd);
    TFilterTree* node = filter.RootFilterTree.get();
    for (int level = 2; level < depth; ++level) node = node->AddTypeFilterTree(fttAnd);
    node->AddSomeFilterTree(Variant::Null(), Obj("PROD")->GetFldByField("PROD_NAME"), true,
                            fttEmpty, Variant::Null());
    EXPECT_EQ(filter.GetFilterTreeBySId("none"), nullptr);
    TSQL sql;
    sql.SetObj(Obj("PROD"));
    EXPECT_EQ(ErrorOf([&] { sql.AddFilter(&filter); }),
              Format(QStringLiteral("TSQL.AddFilter: Дерево фильтра глубже %d уровней."),
                     {MaxTreeDepth}));

    TFormula formula;
    formula.FormulaTreeRoot = std::make_unique<TFormulaTree>();
    TFormulaTree* f = formula.FormulaTreeRoot.get();
    for (int level = 1; level < depth; ++level) {
      f->SetFunc(ffAdd);
      f = f->FormulaTreeList.Add(std::make_unique<TFormulaTree>());
    }
    f->SetValue(5);
    TFormula copy;
    EXPECT_EQ(ErrorOf([&] { copy.Assign(formula); }),
              Format(QStringLiteral("TFormula.Assign: Дерево формулы глубже %d уровней."),
                     {MaxTreeDepth}));
    EXPECT_EQ(copy.FormulaTreeRoot, nullptr);
  }
}

}  // namespace
