/*
 * Loads a stored filter and builds its tree of conditions. A TFilter reads its FLTR row by id and
 * then its FLTRTREE rows in order of left bound. A nested-set reader hangs each row under its
 * parent. Rows flagged with a path get their reference fields from FLTRTRPT through a second
 * statement that is run again for each row. Each TFilterTree owns its children through
 * FilterTreeList and keeps its field and link pointers in step with the FLD_ID and DEP_ID columns.
 * Lookups by SId walk the loaded tree in pre-order.
 */
#include "sql/filter.h"

#include "db/format.h"
#include "db/tdb.h"
#include "db/uihooks.h"
#include "db/utils.h"
#include "meta/nestedset.h"

// ---------------------------------------------------------------- TFilterTree

TFilterTree::TFilterTree() {
  // Each node gets every FLTRTREE column here, and the other constructors delegate to this one, so
  // their setters always find the columns they write.
  AddAllFld(*DB->ObjList->GetObjByTable(QStringLiteral("FLTRTREE")));
}

TFilterTree::TFilterTree(TFilterTreeType AFilterTreeType) : TFilterTree() {
  SetFilterTreeType(AFilterTreeType);
}

TFilterTree::TFilterTree(const Variant& AJoinIndex, TFld* AFld, bool ANo,
                         TFilterTreeType AFilterTreeType, const Variant& AValue)
    : TFilterTree() {
  JoinIndex = AJoinIndex;
  SetFld(AFld);
  SetNo(ANo);
  SetFilterTreeType(AFilterTreeType);
  SetValue(AValue);
}

TFilterTree::~TFilterTree() {
  FreeNestedChildren(FilterTreeList, &TFilterTree::FilterTreeList);
}

TFilterTree* TFilterTree::AddTypeFilterTree(TFilterTreeType AFilterTreeType) {
  return FilterTreeList.Add(CreateByType(AFilterTreeType));
}

TFilterTree* TFilterTree::AddSomeFilterTree(const Variant& AJoinIndex, TFld* AFld, bool ANo,
                                            TFilterTreeType AFilterTreeType,
                                            const Variant& AValue) {
  return FilterTreeList.Add(CreateByParam(AJoinIndex, AFld, ANo, AFilterTreeType, AValue));
}

TFilterTreeType TFilterTree::FilterTreeType() const {
  return DB->CodeToFilterTreeType(Val(QStringLiteral("FLTRTRTP_ID")));
}

void TFilterTree::SetFilterTreeType(TFilterTreeType AValue) {
  Set(QStringLiteral("FLTRTRTP_ID"), DB->FilterTreeTypeToCode(AValue));
}

void TFilterTree::SetObjLink(TObjLink* ALink) {
  FObjLink = ALink;
  // The pointer and the DEP_ID column are set together, and a null link stores null, so the saved
  // id always matches the pointer.
  Set(QStringLiteral("DEP_ID"), ALink ? Variant(ALink->Id()) : Variant::Null());
}

void TFilterTree::SetFld(TFld* AFld) {
  FFld = AFld;
  Set(QStringLiteral("FLD_ID"), AFld ? Variant(AFld->Id()) : Variant::Null());
}

TFilterTree* TFilterTree::FindBySId(const QString& ASId) {
  // Pre-order: a node before its children, children in order.
  std::vector<TFilterTree*> pending{this};
  while (!pending.empty()) {
    TFilterTree* node = pending.back();
    pending.pop_back();
    if (node->SId() == ASId) return node;
    // Children are pushed last to first, so the first child is popped next and the order stays
    // pre-order. The explicit stack means the tree depth puts no load on the call stack.
    for (int i = node->FilterTreeList.Count() - 1; i >= 0; --i)
      pending.push_back(node->FilterTreeList[i]);
  }
  return nullptr;
}

// ---------------------------------------------------------------- TFilter

TFilter::TFilter() : FIBSQLS(DB->CreateIBSQLS()), FIBSQLS2(DB->CreateIBSQLS()) {
  AddAllFld(*DB->ObjList->GetObjByTable(QStringLiteral("FLTR")));
}

TFilter::~TFilter() = default;

bool TFilter::LoadById(int AId) {
  bool found = false;
  {
    // The inner block closes FIBSQLS before LoadTree runs the same statement again.
    fb::CloseOnExit closer(*FIBSQLS);
    FIBSQLS->SetSql(QStringLiteral("select F.*\nfrom FLTR F\nwhere F.FLTR_ID = :FLTR_ID"));
    FIBSQLS->SetParam(QStringLiteral("FLTR_ID"), AId);
    FIBSQLS->ExecQuery();
    found = !FIBSQLS->Eof();
    if (found) CopyDataFrom(*FIBSQLS);
  }
  if (found) LoadTree();
  // RaiseLoad decides whether a missing filter raises or only returns false. A found filter always
  // returns true, once its tree has loaded.
  if (!found && RaiseLoad) RaiseExceptionPos(QStringLiteral("Фильтр не найден."));
  return found;
}

void TFilter::LoadTree() {
  // Any earlier tree is dropped first, so the nodes read below never mix with an old tree.
  RootFilterTree.reset();
  fb::CloseOnExit closer(*FIBSQLS);
  // The id is an int and goes into the statement as a %d literal.
  FIBSQLS->SetSql(Format(
      QStringLiteral("select * from FLTRTREE F where F.FLTR_ID = %d order by F.FLTRTREE_LFT"),
      {Id()}));
  FIBSQLS2->SetSql(QStringLiteral(
      "select FLD_ID from FLTRTRPT where FLTRTREE_ID = :FLTRTREE_ID order by FLTRTRPT_ID"));
  TNestedSetReader<TFilterTree> reader(RootFilterTree, &TFilterTree::FilterTreeList,
                                       TNestedRule::AdjacentOrLast);
  // The order by left bound gives each parent before its children, and the reader relies on that
  // order to attach them.
  for (FIBSQLS->ExecQuery(); !FIBSQLS->Eof(); FIBSQLS->Next()) {
    auto node = std::make_unique<TFilterTree>();
    node->CopyDataFrom(*FIBSQLS);
    if (!node->FldId().isNull()) node->SetFld(DB->ObjList->GetFldById(VarAsInt(node->FldId())));
    if (!node->ObjLinkId().isNull())
      node->SetObjLink(DB->ObjList->GetObjLinkById(VarAsInt(node->ObjLinkId())));
    // FIBSQLS2 is prepared once outside the loop. Here it is only given this node's id, run and
    // closed again, and its rows come in FLTRTRPT_ID order.
    if (node->HasPath()) {
      fb::CloseOnExit closePath(*FIBSQLS2);
      FIBSQLS2->SetParam(QStringLiteral("FLTRTREE_ID"), node->Id());
      for (FIBSQLS2->ExecQuery(); !FIBSQLS2->Eof(); FIBSQLS2->Next())
        node->Path.Add(DB->ObjList->GetFldById(VarAsInt(FIBSQLS2->Field(0))));
    }
    // A false from the reader means the rows' bounds do not form a tree under the AdjacentOrLast
    // rule.
    if (!reader.Add(node)) RaiseExceptionPos(QStringLiteral("Дерево фильтра испорчено."));
    // Depth is checked after each row. The tree is dropped before raising, so a filter that is too
    // deep is never left half loaded.
    if (reader.Depth() > MaxTreeDepth) {
      RootFilterTree.reset();
      RaiseExceptionPosFmt(
          QStringLiteral("Фильтр \"%s\" не загружен: его дерево условий глубже %d уровней."),
          {Capt(), MaxTreeDepth});
    }
  }
}

TFilterTree* TFilter::GetFilterTreeBySId(const QString& ASId) {
  // Null when no tree is loaded, for example after Clear or a failed LoadById.
  return RootFilterTree ? RootFilterTree->FindBySId(ASId) : nullptr;
}

// ---------------------------------------------------------------- TFilterList

TFilterList::TFilterList() : TPtrList<TFilter>(true), FIBSQLS(DB->CreateIBSQLS()) {}

TFilterList::~TFilterList() = default;

TFilter* TFilterList::GetBySId(const QString& ASId) const {
  // The first filter with that SId wins if several share it.
  for (TFilter* f : *this)
    if (f->SId() == ASId) return f;
  return nullptr;
}
