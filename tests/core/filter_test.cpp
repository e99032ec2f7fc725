// Stored filters: loading, tree placement, paths, lookups and the always-on filters of a layout.
#include <gtest/gtest.h>

#include <type_traits>

#include "db/tdb.h"
#include "db/uihooks.h"
#include "db/utils.h"
#include "layouts/tbl.h"
#include "meta/obj.h"
#include "sql/filter.h"
#include "support/testdb.h"

namespace {

// A list that loads filters owns them: there is no list that loads and only refers.
static_assert(std::is_default_constructible_v<TFilterList> &&
                  !std::is_constructible_v<TFilterList, bool>,
              "a filter list always owns the filters it loads");

// SetUp loads the catalogue and picks the USR object and its parent link through USRGRP_ID. These
// serve as filter owners in the tests.
class Filters : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    DB->Load();
    Usr = DB->ObjList->GetObjByTable("USR");
    Link = Usr->ParentList.GetByFld(Usr->GetFldByField("USRGRP_ID"));
  }
  void TearDown() override {
    // DevMode is a global that the layout test sets. It is reset here so the next test starts
    // outside developer mode.
    DevMode = false;
    DbTest::TearDown();
  }
  int NewId(const char* AGen) { return DB->GetGenId(AGen); }
  // A filter row owned by a layout, a link or an object (null for the others).
  int AddFilter(const QString& ASId, const Variant& ATbl, const Variant& ADep, const Variant& AObj,
                bool AAlways = true, bool ADev = false) {
    // SID is bound to both FLTR_SID and FLTR_CAPT, so the caption equals the SId. Owners that are
    // not used are passed as Variant::Null. The flags are stored as 0 or 1.
    const int id = NewId("FLTR_ID");
    auto s = DB->CreateIBSQLC();
    DB->StartTransaction();
    s->SetSql(
        "insert into FLTR (FLTR_ID, TBL_ID, DEP_ID, OBJ_ID, FLTR_SID, FLTR_CAPT, FLTR_ALWAYS, "
        "FLTR_DEV) values (:ID, :TBL, :DEP, :OBJ, :SID, :SID, :ALWAYS, :DEV)");
    s->SetParam("ID", id);
    s->SetParam("TBL", ATbl);
    s->SetParam("DEP", ADep);
    s->SetParam("OBJ", AObj);
    s->SetParam("SID", ASId);
    s->SetParam("ALWAYS", AAlways ? 1 : 0);
    s->SetParam("DEV", ADev ? 1 : 0);
    s->ExecQuery();
    s.reset();
    DB->CommitTransaction();
    return id;
  }
  // Nodes are placed by nested-set bounds. A node with left bound 1 gets fttAnd as the root, and
  // any other node gets fttEqual. Example: Root 1..6 encloses First 2..3 and Second 4..5.
  int AddNode(int AFilter, int ALft, int ARgt, const QString& ASId, bool AHasPath = false) {
    const int id = NewId("FLTRTREE_ID");
    ExecWrite(
        QStringLiteral("insert into FLTRTREE (FLTRTREE_ID, FLTR_ID, FLTRTREE_LFT, FLTRTREE_RGT, "
                       "FLTRTRTP_ID, FLTRTREE_SID, FLTRTREE_HASPATH) values (%1, %2, %3, %4, %5, "
                       "'%6', %7)")
            .arg(id)
            .arg(AFilter)
            .arg(ALft)
            .arg(ARgt)
            .arg(DB->FilterTreeTypeToCode(ALft == 1 ? fttAnd : fttEqual).toInt())
            .arg(ASId)
            .arg(AHasPath ? 1 : 0));
    return id;
  }
  // A layout row is owned either by an object (OBJ_ID) or by a link (DEP_ID).
  int AddLayout(const Variant& AObj, const Variant& ADep) {
    const int id = NewId("TBL_ID");
    auto s = DB->CreateIBSQLC();
    DB->StartTransaction();
    s->SetSql("insert into TBL (TBL_ID, OBJ_ID, DEP_ID, TBL_CAPT) values (:ID, :OBJ, :DEP, 'T')");
    s->SetParam("ID", id);
    s->SetParam("OBJ", AObj);
    s->SetParam("DEP", ADep);
    s->ExecQuery();
    s.reset();
    DB->CommitTransaction();
    return id;
  }
  static QStringList SIds(const TFilterList& AList) {
    QStringList sids;
    for (const TFilter* f : AList) sids << f->SId();
    sids.sort();
    return sids;
  }

  TObj* Usr = nullptr;
  TObjLink* Link = nullptr;
};

// Children are ordered by their left bounds inside the root's range. A later row 7..8 falls
// outside the root's 1..6, and the load then raises even without RaiseLoad.
TEST_F(Filters, TreeRowsArePlacedByTheirBounds) {
  const int f = AddFilter("F", Variant::Null(), Variant::Null(), Usr->Id(), false);
  AddNode(f, 1, 6, "Root");
  AddNode(f, 2, 3, "First");
  AddNode(f, 4, 5, "Second");
  TFilter filter;
  ASSERT_TRUE(filter.LoadById(f));
  ASSERT_TRUE(filter.RootFilterTree);
  ASSERT_EQ(filter.RootFilterTree->FilterTreeList.Count(), 2);
  EXPECT_EQ(filter.RootFilterTree->FilterTreeList[0]->SId(), "First");
  EXPECT_EQ(filter.RootFilterTree->FilterTreeList[1]->SId(), "Second");
  EXPECT_EQ(filter.RootFilterTree->FilterTreeType(), fttAnd);
  EXPECT_EQ(filter.GetFilterTreeBySId("Second"), filter.RootFilterTree->FilterTreeList[1]);
  EXPECT_EQ(filter.GetFilterTreeBySId("second"), nullptr);  // exact, case-sensitive

  AddNode(f, 7, 8, "Outside");
  TFilter broken;
  try {
    broken.LoadById(f);
    FAIL() << "a row outside the root was placed";
  } catch (const ExceptionPos& e) {
    EXPECT_EQ(e.Message(), QString::fromUtf8("Дерево фильтра испорчено."));
  }
}

TEST_F(Filters, PathFollowsItsRowOrderAndMissingFiltersAnswerFalseOrRaise) {
  const int f = AddFilter("P", Variant::Null(), Variant::Null(), Usr->Id(), false);
  const int node = AddNode(f, 1, 2, "Leaf", true);
  TFld* group = Usr->GetFldByField("USRGRP_ID");
  TFld* login = Usr->GetFldByField("USR_LOGIN");
  // Path rows are inserted login first, then group. The loaded Path must keep that row order.
  for (TFld* fld : {login, group})
    ExecWrite(QStringLiteral(
                  "insert into FLTRTRPT (FLTRTRPT_ID, FLTRTREE_ID, FLD_ID) values (%1, %2, %3)")
                  .arg(NewId("FLTRTRPT_ID"))
                  .arg(node)
                  .arg(fld->Id()));
  TFilter filter;
  ASSERT_TRUE(filter.LoadById(f));
  ASSERT_EQ(filter.RootFilterTree->Path.Count(), 2);
  EXPECT_EQ(filter.RootFilterTree->Path[0], login);
  EXPECT_EQ(filter.RootFilterTree->Path[1], group);

  // Without RaiseLoad a missing id returns false and leaves RootFilterTree null. With RaiseLoad
  // the same load raises.
  TFilter missing;
  EXPECT_FALSE(missing.LoadById(-1));
  EXPECT_FALSE(missing.RootFilterTree);
  missing.RaiseLoad = true;
  try {
    missing.LoadById(-1);
    FAIL();
  } catch (const ExceptionPos& e) {
    EXPECT_EQ(e.Message(), QString::fromUtf8("Фильтр не найден."));
  }
}

// Only filters with FLTR_ALWAYS set are loaded, so NotAlways never appears. The filter flagged as
// developer appears only outside developer mode. A layout collects its own filters and those of
// its object. A link layout also collects the link's filters, but never another layout's filters.
TEST_F(Filters, AlwaysOnFiltersOfALayoutByOwnerAndDeveloperMode) {
  const int objLayout = AddLayout(Usr->Id(), Variant::Null());
  const int linkLayout = AddLayout(Variant::Null(), Link->Id());
  AddFilter("OfObjLayout", objLayout, Variant::Null(), Variant::Null());
  AddFilter("OfLinkLayout", linkLayout, Variant::Null(), Variant::Null());
  AddFilter("OfLink", Variant::Null(), Link->Id(), Variant::Null());
  AddFilter("OfObject", Variant::Null(), Variant::Null(), Usr->Id());
  AddFilter("NotAlways", Variant::Null(), Variant::Null(), Usr->Id(), false);
  AddFilter("Developer", Variant::Null(), Variant::Null(), Usr->Id(), true, true);
  TTbl byObject;
  ASSERT_TRUE(byObject.LoadById(objLayout, true));
  TTbl byLink;
  ASSERT_TRUE(byLink.LoadById(linkLayout, true));
  // A layout owned by the link resolves to USR, the object holding the link's field.
  ASSERT_EQ(byLink.GetObj(), Usr);

  struct Case {
    const TTbl* layout;
    bool devMode;
    QStringList expected;
  };
  const Case cases[] = {
      {&byObject, false, {"Developer", "OfObjLayout", "OfObject"}},
      {&byObject, true, {"OfObjLayout", "OfObject"}},
      {&byLink, false, {"Developer", "OfLink", "OfLinkLayout", "OfObject"}},
      {&byLink, true, {"OfLink", "OfLinkLayout", "OfObject"}},
  };
  for (const Case& c : cases) {
    DevMode = c.devMode;
    TFilterList list;
    list.Load(*c.layout);
    EXPECT_EQ(SIds(list), c.expected) << "dev " << c.devMode;
    // GetBySId matches the exact, case-sensitive SId.
    EXPECT_NE(list.GetBySId("OfObject"), nullptr);
    EXPECT_EQ(list.GetBySId("ofobject"), nullptr);
  }
}

}  // namespace
