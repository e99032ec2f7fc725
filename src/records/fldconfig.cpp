/*
 * Saves and deletes catalogue fields (FLD) and links (DEP) together with the schema they describe:
 * columns, foreign keys, aggregate and child-deleting triggers, formula rows and history. Each
 * operation first checks everything it may refuse and releases the tables it will alter. It then
 * writes catalogue rows and DDL inside one write bracket that is committed at the end. Only after
 * the commit does it change the loaded TObj, TFld and TObjLink objects to match. Deleting a field
 * or a link also rewrites the value templates that showed it, and reloads the formulas and
 * templates that read it.
 */
#include "records/fldconfig.h"

#include <QSet>
#include <memory>
#include <utility>
#include <vector>

#include "db/fbclient.h"
#include "db/format.h"
#include "db/tdb.h"
#include "db/uihooks.h"
#include "db/utils.h"
#include "meta/formula.h"
#include "meta/obj.h"
#include "meta/objlist.h"
#include "meta/templ.h"
#include "records/atrspecial.h"
#include "records/objconfig.h"
#include "records/writebracket.h"

namespace {

// An unassigned or null value counts as false.
bool AsBool(const Variant& AValue) {
  return AValue.isAssigned() && !AValue.isNull() && VarAsBool(AValue);
}

// An unassigned or null value reads as 0, so an empty size is refused as "0" for a sized type.
int AsInt(const Variant& AValue) {
  return AValue.isAssigned() && !AValue.isNull() ? VarAsInt(AValue) : 0;
}

// These are the only types whose size must be nonzero when the field is created and may later only
// grow.
bool Sized(TFldType AType) {
  return AType == ftString || AType == ftObjTempl;
}

// The attribute was edited to another value than the one loaded.
bool Changed(const TAtrItem& AItem) {
  // Both conditions are needed: an attribute edited and then set back to its loaded value counts
  // as unchanged, so it triggers neither a refusal nor DDL.
  return AItem.Modified && AItem.Value() != AItem.OldValue();
}

TAtrItem& ItemOf(const TAtr& AAtr, const char* AField) {
  return *AAtr.GetByField(QString::fromLatin1(AField));
}

void Put(TAtr& AAtr, const char* AField, const Variant& AValue) {
  ItemOf(AAtr, AField).SetValue(AValue);
}

Variant Get(const TAtr& AAtr, const char* AField) {
  return ItemOf(AAtr, AField).Value();
}

// The error is bound to the item, so the editor can point at the attribute that was refused.
[[noreturn]] void Refuse(TAtrItem& AItem, const QString& AFormat,
                         std::initializer_list<Variant> AArgs) {
  throw ECheckFldException::CreateFmtAtrItem(AFormat, &AItem, AArgs);
}

// A statement with named parameters on the write transaction; DDL and catalogue rows alike.
void Exec(const QString& ASql,
          std::initializer_list<std::pair<const char*, Variant>> AParams = {}) {
  auto s = DB->CreateIBSQLC();
  s->SetSql(ASql);
  for (const auto& [name, value] : AParams) s->SetParam(QString::fromLatin1(name), value);
  s->ExecQuery();
}

template <class T = TAtr>
std::unique_ptr<T> NewRow(const char* ATable) {
  // The template parameter lets callers get a TAtrFld or TAtrDep, so that the row's Post runs that
  // class's overrides.
  auto atr = std::make_unique<T>();
  atr->SetObj(DB->ObjList->GetObjByTable(QString::fromLatin1(ATable)));
  atr->SetDefaultValues();
  return atr;
}

void DropAgrTriggers(const QString& AField) {
  // An aggregate column has three triggers named after it. For a column DEAL_SUM they are
  // DEAL_SUM_AI, DEAL_SUM_AU and DEAL_SUM_AD.
  for (const char* ending : {"_AI", "_AU", "_AD"})
    Exec(Format(QStringLiteral("drop trigger %s%s"), {AField, QString::fromLatin1(ending)}));
}

// On the write transaction when one runs, so that what it did counts.
bool ColumnExists(const QString& ATable, const QString& AColumn) {
  auto s = DB->InTransaction() ? DB->CreateIBSQLC() : DB->CreateIBSQLS();
  s->SetSql(
      QStringLiteral("select count(*) from RDB$RELATION_FIELDS where RDB$RELATION_NAME = "
                     ":0 and RDB$FIELD_NAME = :1"));
  s->SetParam(0, ATable);
  s->SetParam(1, AColumn);
  fb::CloseOnExit closer(*s);
  s->ExecQuery();
  // The result is the number of matching system rows: 0 when the table has no such column.
  return VarAsInt(s->Field(0)) > 0;
}

// The foreign key of a reference column again, with another delete rule.
void ReplaceFK(const QString& AChildTable, const QString& AParentTable, const QString& AColumn,
               const QString& AParentKey, TFKRule ARule) {
  // The drop expects the constraint name FK_<child table>_<column>. For example, column CLIENT_ID
  // of DEAL gives FK_DEAL_CLIENT_ID.
  Exec(Format(QStringLiteral("alter table %s drop constraint FK_%s_%s"),
              {AChildTable, AChildTable, AColumn}));
  DB->CreateFK(AChildTable, AParentTable, AColumn, AParentKey, ARule);
}

// The formula rows of field AFldId, node by node in nested-set order with their paths.
void SaveFormulaTree(const TFormulaTree& ANode, int AFldId) {
  // The node's id is cleared so that Post assigns a new one. That id is then read back to tie the
  // path rows to the node. Children are saved after their parent.
  auto row = NewRow("FRMLTREE");
  row->CopyDataFrom(ANode);
  Put(*row, "FRMLTREE_ID", Variant::Null());
  Put(*row, "FLD_ID", AFldId);
  row->Post();
  for (const TFld* step : ANode.Path) {
    auto part = NewRow("FRMLTRPT");
    Put(*part, "FRMLTREE_ID", Get(*row, "FRMLTREE_ID"));
    Put(*part, "FLD_ID", step->Id());
    part->Post();
  }
  for (const TFormulaTree* child : ANode.FormulaTreeList) SaveFormulaTree(*child, AFldId);
}

void WriteFormula(const TAtrItem& AFormula, int AFldId) {
  // The field's old rows are removed first. A formula without a root therefore leaves none.
  Exec(QStringLiteral("delete from FRMLTREE where FLD_ID = :FLD_ID"), {{"FLD_ID", AFldId}});
  if (AFormula.Formula->FormulaTreeRoot)
    SaveFormulaTree(*AFormula.Formula->FormulaTreeRoot, AFldId);
}

// A node reads a field when the field is its value, a step of its path, or read by any descendant.
bool Reads(const TFormulaTree& ANode, const QSet<const TFld*>& AFlds) {
  if (AFlds.contains(ANode.FldValue())) return true;
  for (const TFld* step : ANode.Path)
    if (AFlds.contains(step)) return true;
  for (const TFormulaTree* child : ANode.FormulaTreeList)
    if (Reads(*child, AFlds)) return true;
  return false;
}

// Formulas and templates that named fields now gone are read again: the catalogue's cascades
// have taken their nodes, the loaded trees must not keep pointers to the released fields.
void ForgetFields(const QSet<const TFld*>& AGone) {
  for (const auto& obj : *DB->ObjList) {
    bool reads = false;
    for (TFld* fld : obj->FldList) {
      // The gone fields themselves are skipped, as are fields without a formula.
      if (AGone.contains(fld) || !fld->Formula().FormulaTreeRoot) continue;
      if (!Reads(*fld->Formula().FormulaTreeRoot, AGone)) continue;
      fld->Formula().Clear();
      reads = true;
    }
    // Formulas are reloaded once per object, and only for objects where at least one formula was
    // cleared.
    if (reads) obj->LoadFormuls();
  }
  ReloadTemplatesUsing(AGone);
}

// The formulas of AFld's object with AFld reading AFormula: the record editor's own check
// refuses a cycle as it would at load.
void CheckFormulaCycle(TFld* AFld, TAtrItem& AFormula) {
  // The edited formula is swapped into the loaded field only for the check. It is swapped back
  // whether or not the check refused, so the catalogue keeps the old formula until the save
  // commits.
  TFormula tried;
  tried.Assign(*AFormula.Formula);
  std::swap(AFld->Formula().FormulaTreeRoot, tried.FormulaTreeRoot);
  QString refusal;
  try {
    TAtr atr;
    atr.SetObj(AFld->Obj());
    // A fresh editor over the field's object builds its formulas. A cycle makes this raise an
    // ExceptionPos, whose message becomes the refusal.
    atr.InitFormulas(nullptr);
  } catch (const ExceptionPos& e) {
    refusal = e.Message();
  }
  std::swap(AFld->Formula().FormulaTreeRoot, tried.FormulaTreeRoot);
  if (!refusal.isEmpty()) throw ECheckFldException::CreateAtrItem(refusal, &AFormula);
}

// The sums of a new aggregate column over the records that exist: a transaction of its own,
// since the engine does not let the one that made the column write into it.
void RefreshAgrFld(const TFld& AFld) {
  // The engine's update sets the new column to the sum of the child rows for every parent row that
  // has children.
  const TObj* obj = AFld.Obj();
  const TFld* childFld = AFld.AgrObjLink()->ChildFld();
  const QString text =
      RefreshAgrFldText(obj->Table(), AFld.Field(), AFld.AgrFld()->Field(),
                        childFld->Obj()->Table(), childFld->Field(), obj->PKFld->Field());
  try {
    DebMsg(QStringLiteral("Запрос обновления агрегатного поля:\r") + text);
    TWriteBracket bracket;
    Exec(text);
    bracket.Commit();
  } catch (...) {
    // Any failure here is reported as a message. The field itself has already been committed and
    // stays.
    RaiseExceptionPosFmt(QStringLiteral("Поле \"%s\" создано, но его суммы в уже существующих "
                                        "записях не заполнены: %s"),
                         {AFld.Capt(), TDB::ErrorMessage(std::current_exception())});
  }
}

}  // namespace

QString RefreshAgrFldText(const QString& ATable, const QString& AField, const QString& ASumField,
                          const QString& AChildTable, const QString& AChildField,
                          const QString& APKField) {
  auto f = [](const char* AFormat, std::initializer_list<Variant> AArgs) {
    return Format(QString::fromUtf8(AFormat), AArgs);
  };
  return QStringList({f("update %s T1", {ATable}), f("set T1.%s = (", {AField}),
                      f("  select sum(T2.%s)", {ASumField}), f("  from %s T2", {AChildTable}),
                      f("  where T2.%s = T1.%s)", {AChildField, APKField}), QStringLiteral("where"),
                      QStringLiteral("exists ("), QStringLiteral("  select *"),
                      f("  from %s T2", {AChildTable}),
                      f("  where T2.%s = T1.%s)", {AChildField, APKField})})
      .join(QLatin1Char('\n'));
}

// ---------------------------------------------------------------- fields

void PostFld(TAtrFld& AAtr, const std::function<void()>& APostRow) {
  // All attributes of the field row are taken up front. APostRow, when given, stores the row in
  // place of AAtr.Post.
  TAtrItem& typeItem = ItemOf(AAtr, "FLDTYPE_ID");
  TAtrItem& fieldItem = ItemOf(AAtr, "FLD_FIELD");
  TAtrItem& sizeItem = ItemOf(AAtr, "FLD_SIZE");
  TAtrItem& targetItem = ItemOf(AAtr, "OBJ_ID_V");
  TAtrItem& ruleItem = ItemOf(AAtr, "FKRULE_ID_V");
  TAtrItem& agrLinkItem = ItemOf(AAtr, "DEP_ID_AGR");
  TAtrItem& agrFldItem = ItemOf(AAtr, "FLD_ID_AGR");
  TAtrItem& formulaItem = ItemOf(AAtr, "FLD_FRML_V");
  const bool isNew = AAtr.New;
  const bool virt = AsBool(Get(AAtr, "FLD_VIRT"));
  const bool formulaModified = formulaItem.Modified;

  // Everything that can be refused is refused before anything is written.
  TFld* fld = nullptr;
  TObj* obj = nullptr;
  TObj* target = nullptr;
  TObjLink* agrLink = nullptr;
  TFKRule rule = fkNone;
  bool grow = false, ruleChanged = false;
  int nullability = 0;  // +1: the column becomes not null, -1: nullable
  if (isNew) {
    // A new field needs a type, a target object for a reference, and a nonzero size for a sized
    // type.
    if (typeItem.Value().isNull())
      throw ECheckFldException::CreateAtrItem(QStringLiteral("Не указан тип поля."), &typeItem);
    const TFldType type = DB->CodeToFldType(typeItem.Value());
    if (type == ftFK && targetItem.Value().isNull())
      throw ECheckFldException::CreateAtrItem(QStringLiteral("Внешний объект не указан."),
                                              &targetItem);
    if (Sized(type) && AsInt(sizeItem.Value()) == 0)
      throw ECheckFldException::CreateAtrItem(QStringLiteral("Размер поля не может быть 0."),
                                              &sizeItem);
    obj = DB->ObjList->GetObjById(VarAsInt(Get(AAtr, "OBJ_ID")));
    // An aggregate link also requires the field it sums.
    if (!agrLinkItem.Value().isNull()) {
      agrLink = obj->ChildList.GetById(VarAsInt(agrLinkItem.Value()));
      if (agrFldItem.Value().isNull())
        throw ECheckFldException::CreateAtrItem(QStringLiteral("Суммирующее поле не указано."),
                                                &agrFldItem);
    }
    if (!targetItem.Value().isNull())
      target = DB->ObjList->GetObjById(VarAsInt(targetItem.Value()));
    if (type == ftFK && !virt) {
      rule = DB->CodeToFKRule(ruleItem.Value());
      DB->FKRuleToSQL(rule);  // an unset rule is refused here, not halfway through
    }
    // A typed name of only an empty string counts as no name and is not checked.
    if (fieldItem.Value().isAssigned() && !fieldItem.Value().isNull() &&
        fieldItem.AsString().isEmpty())
      fieldItem.SetValue(Variant::Null());
    if (!fieldItem.Value().isNull()) {
      const QString typed = fieldItem.AsString();
      // The typed column is checked together with the names the DDL derives from it for a real
      // reference or an aggregate column.
      CheckDDLName(&fieldItem, typed, TDDLNameKind::Column, obj->Table(),
                   DerivedColumnNames(obj->Table(), typed.toUpper(), type == ftFK && !virt,
                                      agrLink != nullptr));
    }
  } else {
    fld = DB->ObjList->GetFldById(AAtr.RecId());
    obj = fld->Obj();
    // What the schema cannot follow is not saved: the row and the table stay together.
    if (Changed(fieldItem) && fieldItem.AsString().toUpper() != fld->Field())
      Refuse(fieldItem, QStringLiteral("Поле \"%s\" в базе данных переименовать нельзя."),
             {fld->Capt()});
    if (Changed(typeItem))
      Refuse(typeItem, QStringLiteral("Тип поля \"%s\" изменить нельзя."), {fld->Capt()});
    if (Changed(targetItem))
      Refuse(targetItem,
             QStringLiteral("Объект, на который ссылается поле \"%s\", изменить нельзя."),
             {fld->Capt()});
    if (fld->FldType() == ftFK && Changed(ItemOf(AAtr, "FLD_VIRT")))
      Refuse(ItemOf(AAtr, "FLD_VIRT"),
             QStringLiteral("Ссылочное поле \"%s\" нельзя сделать виртуальным или обычным."),
             {fld->Capt()});
    if (Changed(agrLinkItem) || Changed(agrFldItem))
      Refuse(Changed(agrLinkItem) ? agrLinkItem : agrFldItem,
             QStringLiteral("Суммирование поля \"%s\" изменить нельзя."), {fld->Capt()});
    // A size can only grow. From 50 to 80 the column is widened; from 80 to 50 is refused; the
    // same size writes no DDL.
    if (Sized(fld->FldType()) && Changed(sizeItem)) {
      const int size = AsInt(sizeItem.Value());
      if (size < fld->Size())
        Refuse(sizeItem, QStringLiteral("Размер поля нельзя уменьшить: было %d."), {fld->Size()});
      grow = size > fld->Size();
    }
    TAtrItem& notNullItem = ItemOf(AAtr, "FLD_NOTNULL");
    // A column changes nullability only when the flag really differs from the loaded one, and
    // never for the key. The column must also exist, which rules out a virtual field without one.
    if (Changed(notNullItem) && AsBool(notNullItem.Value()) != fld->NotNull() &&
        fld->FldType() != ftPK && ColumnExists(obj->Table(), fld->Field()))
      nullability = AsBool(notNullItem.Value()) ? 1 : -1;
    // Only a real reference column has a foreign key whose rule can change.
    if (fld->FldType() == ftFK && !fld->Virt() && Changed(ruleItem)) {
      rule = DB->CodeToFKRule(ruleItem.Value());
      DB->FKRuleToSQL(rule);
      ruleChanged = rule != fld->FKRule();
    }
    if (formulaModified) CheckFormulaCycle(fld, formulaItem);
    // The referenced table is released as well when the column is widened or its key is replaced.
    if (grow || ruleChanged) target = fld->FKObj();
  }

  const TFldType type = DB->CodeToFldType(typeItem.Value());
  const bool reference = isNew && type == ftFK && !virt;
  // Tables are released only when DDL will run. A change to the catalogue row alone releases
  // nothing.
  if (isNew || grow || ruleChanged || nullability) {
    QStringList tables{obj->Table()};
    if (agrLink) tables << agrLink->ChildFld()->Obj()->Table();
    if (target) tables << target->Table();
    ReleaseTables(tables);
  }

  std::unique_ptr<TAtrDep> dep;
  TFld* sum = nullptr;
  {
    TWriteBracket bracket;
    // The row is stored first, so that FLD_ID and the final column name can be read back for the
    // DDL that follows.
    if (APostRow)
      APostRow();
    else
      AAtr.Post();
    const int fldId = VarAsInt(Get(AAtr, "FLD_ID"));
    const QString column = Get(AAtr, "FLD_FIELD").toString();
    const bool columnChanges = isNew || grow || nullability;
    // History is dropped before the column changes and recreated after them, both inside the
    // bracket.
    if (columnChanges) DropHistoryOf(obj);
    if (isNew) {
      QString agrTable, agrField, agrChildField;
      if (agrLink) {
        sum = agrLink->ChildFld()->Obj()->GetFldById(VarAsInt(agrFldItem.Value()));
        agrTable = sum->Obj()->Table();
        agrField = sum->Field();
        agrChildField = agrLink->ChildFld()->Field();
      }
      // An empty aggregate table makes a plain column. Otherwise the column gets its summing
      // triggers over the child table.
      DB->CreateField(obj->Table(), column, AsBool(Get(AAtr, "FLD_NOTNULL")),
                      AsBool(Get(AAtr, "FLD_DEF0")), type, AsInt(sizeItem.Value()), agrTable,
                      agrField, agrTable.isEmpty() ? QString() : obj->PKFld->Field(),
                      agrChildField);
      // A real reference gets its DEP row, posted through TAtrDep, and then its foreign key with
      // the checked rule.
      if (reference) {
        dep = NewRow<TAtrDep>("DEP");
        Put(*dep, "FKRULE_ID", ruleItem.Value());
        Put(*dep, "FLD_ID", fldId);
        Put(*dep, "OBJ_ID", target->Id());
        Put(*dep, "DEP_SYS", AsBool(Get(AAtr, "FLD_SYS")));
        Put(*dep, "OBJ_ID_V", obj->Id());
        Put(*dep, "FLD_FIELD_V", column);
        dep->Post();
        DB->CreateFK(obj->Table(), target->Table(), column, target->PKFld->Field(), rule);
      }
    } else {
      // Widening always writes varchar of the new size; for example, a size of 80 gives
      // varchar(80) character set UTF8.
      if (grow)
        Exec(Format(QStringLiteral("alter table %s alter %s type varchar(%d) character set UTF8"),
                    {obj->Table(), fld->Field(), AsInt(sizeItem.Value())}));
      if (nullability)
        Exec(Format(QStringLiteral("alter table %s alter %s %s not null"),
                    {obj->Table(), fld->Field(),
                     nullability > 0 ? QStringLiteral("set") : QStringLiteral("drop")}));
      if (ruleChanged) {
        // The DEP row's rule is updated directly so that it stays in step with the field's new
        // key.
        Exec(QStringLiteral("update DEP set FKRULE_ID = :FKRULE_ID where FLD_ID = :FLD_ID"),
             {{"FKRULE_ID", DB->FKRuleToCode(rule)}, {"FLD_ID", fldId}});
        ReplaceFK(obj->Table(), target->Table(), fld->Field(), target->PKFld->Field(), rule);
      }
    }
    if (formulaModified) WriteFormula(formulaItem, fldId);
    if (columnChanges) CreateHistoryOf(obj);
    bracket.Commit();
  }

  // The loaded catalogue follows what was committed.
  if (!isNew) {
    // Past the commit, the loaded field takes the saved values. A changed rule is set both on the
    // field and on its link in the object's parent list.
    AAtr.CopyDataTo(*fld, false);
    if (ruleChanged) {
      fld->SetFKRule(rule);
      obj->ParentList.GetByFld(fld)->SetFKRule(rule);
    }
    if (formulaModified) fld->Formula().Assign(*formulaItem.Formula);
    return;
  }
  // A new field is added to the loaded object. Its aggregate, target and link are then wired from
  // the values checked above.
  auto created = std::make_unique<TFld>();
  AAtr.CopyDataTo(*created, true);
  fld = obj->AddLoadedFld(std::move(created));
  if (agrLink) {
    fld->SetAgrObjLink(agrLink);
    fld->SetAgrFld(sum);
  }
  if (target) {
    fld->SetFKObj(target);
    if (!ruleItem.Value().isNull()) fld->SetFKRule(DB->CodeToFKRule(ruleItem.Value()));
  }
  if (dep) {
    auto link = std::make_unique<TObjLink>();
    dep->CopyDataTo(*link, true);
    target->AddLoadedLink(std::move(link), fld);
  }
  if (formulaModified) fld->Formula().Assign(*formulaItem.Formula);
  // This runs once the field is in the loaded catalogue and its own save has committed, since
  // RefreshAgrFld reads the field's link and summed field and writes in a transaction of its own.
  if (agrLink) RefreshAgrFld(*fld);
}

void CheckDeleteFld(const TFld* AFld) {
  // System fields can be deleted only in developer mode.
  if (AFld->Sys() && !DevMode) RaiseExceptionPos(QStringLiteral("Системное поле удалить нельзя."));
}

namespace {

// Whatever the engine would refuse for the triggers that read a column is told in its words.
void CheckNotSummed(const TFld* AFld, const TObjLink* ALink) {
  // Deleting is refused when another field sums this field, or sums along the link this reference
  // field makes.
  for (const auto& obj : *DB->ObjList)
    for (const TFld* f : obj->FldList) {
      if (f->AgrFld() == AFld)
        RaiseExceptionPosFmt(
            QStringLiteral("Поле \"%s\" удалить нельзя: его суммирует поле \"%s\" объекта \"%s\"."),
            {AFld->Capt(), f->Capt(), obj->Capt()});
      if (ALink && f->AgrObjLink() == ALink)
        RaiseExceptionPosFmt(QStringLiteral("Поле \"%s\" удалить нельзя: по его связи суммирует "
                                            "поле \"%s\" объекта \"%s\"."),
                             {AFld->Capt(), f->Capt(), obj->Capt()});
    }
}

// The value template of an object that shows a field now gone.
struct TTemplChange {
  TObj* Obj;
  QString Text;
  bool ByKey;  // nothing of it is left: the records are shown by their key
};

// The templates that show one of AGone lose its place "%s", so that text and entries still
// agree once the catalogue's cascades have taken the entries.
std::vector<TTemplChange> TemplChanges(const QSet<const TFld*>& AGone) {
  // For example, the template "%s (%s)" over NAME and CITY, with CITY gone, splits into "", " ("
  // and ")". NAME keeps its place, which gives "%s (". CITY's place is dropped, which gives "%s
  // ()".
  const QString place = QStringLiteral("%s");
  std::vector<TTemplChange> changes;
  for (const auto& obj : *DB->ObjList) {
    const TTemplFldList& entries = obj->TemplFldList();
    const QStringList parts = obj->Templ().split(place);
    // A template whose count of places differs from its count of entries is left as it is.
    if (parts.size() != entries.Count() + 1) continue;  // already at odds; shown as it is
    QString text = parts[0];
    int kept = 0;
    bool touched = false;
    for (int i = 0; i < entries.Count(); ++i) {
      const TObjValue* entry = entries[i];
      bool gone = AGone.contains(entry->Fld());
      for (const TFld* step : entry->Path) gone = gone || AGone.contains(step);
      touched = touched || gone;
      if (!gone) {
        text += place;
        ++kept;
      }
      text += parts[i + 1];
    }
    // Templates that show nothing gone are skipped, and so are objects whose key field is gone.
    if (!touched || AGone.contains(obj->PKFld)) continue;
    if (kept == 0) text = place;
    changes.push_back({obj.get(), text, kept == 0});
  }
  return changes;
}

void WriteTemplChanges(const std::vector<TTemplChange>& AChanges) {
  for (const TTemplChange& change : AChanges) {
    Exec(QStringLiteral("update OBJ set OBJ_TEMPL = :OBJ_TEMPL where OBJ_ID = :OBJ_ID"),
         {{"OBJ_TEMPL", change.Text}, {"OBJ_ID", change.Obj->Id()}});
    if (!change.ByKey) continue;
    // A template left with nothing gets one entry, for the object's key, to match its single "%s".
    auto value = NewRow("OBJVALUE");
    Put(*value, "OBJ_ID", change.Obj->Id());
    Put(*value, "FLD_ID", change.Obj->PKFld->Id());
    value->Post();
  }
}

// Takes a reference field and its link out of the loaded catalogue.
void ForgetReference(TFld* AFld, TObjLink* ALink, const std::vector<TTemplChange>& AChanges) {
  // The loaded templates take the texts already written, and the link leaves both the child's and
  // the parent's lists.
  for (const TTemplChange& change : AChanges)
    change.Obj->Set(QStringLiteral("OBJ_TEMPL"), change.Text);
  TObj* obj = AFld->Obj();
  QSet<const TFld*> gone{AFld};
  if (ALink) {
    obj->ParentList.Remove(ALink);
    ALink->ParentObj()->ChildList.Remove(ALink);
  }
  obj->FldList.Remove(AFld);
  ForgetFields(gone);
}

}  // namespace

// All refusals and the template changes are worked out while the loaded catalogue still holds the
// field.
void DeleteFld(TFld* AFld) {
  TObj* obj = AFld->Obj();
  TObjLink* link = AFld->FldType() == ftFK ? obj->ParentList.GetByFld(AFld) : nullptr;
  CheckNotSummed(AFld, link);
  QStringList tables{obj->Table()};
  if (AFld->AgrObjLink()) tables << AFld->AgrObjLink()->ChildFld()->Obj()->Table();
  if (link) tables << link->ParentObj()->Table();
  const std::vector<TTemplChange> templChanges = TemplChanges({AFld});
  ReleaseTables(tables);
  {
    TWriteBracket bracket;
    DropHistoryOf(obj);
    // The aggregate triggers are dropped before the column they read.
    if (AFld->AgrObjLink()) DropAgrTriggers(AFld->Field());
    // The child-deleting trigger reads the column.
    if (link && link->DelTr()) DB->DropFKTrigger(link->ParentObj()->Table(), obj->Table());
    // A virtual field made by the card has a column nobody reads; the catalogue's own
    // virtual fields have none.
    if (!AFld->Virt() || ColumnExists(obj->Table(), AFld->Field()))
      DB->DropField(obj->Table(), AFld->Field());
    // The catalogue row goes last among the deletes; the catalogue's cascades take its formula
    // nodes and template entries with it.
    Exec(QStringLiteral("delete from FLD where FLD_ID = :FLD_ID"), {{"FLD_ID", AFld->Id()}});
    WriteTemplChanges(templChanges);
    CreateHistoryOf(obj);
    bracket.Commit();
  }
  ForgetReference(AFld, link, templChanges);
}

// ---------------------------------------------------------------- links

void CheckDeleteDep(const TObjLink* ALink) {
  // System links can be deleted only in developer mode.
  if (ALink->Sys() && !DevMode)
    RaiseExceptionPos(QStringLiteral("Системную связь удалить нельзя."));
}

void PostDep(TAtrDep& AAtr, const std::function<void()>& APostRow) {
  TAtrItem& childItem = ItemOf(AAtr, "OBJ_ID_V");
  TAtrItem& parentItem = ItemOf(AAtr, "OBJ_ID");
  TAtrItem& columnItem = ItemOf(AAtr, "FLD_FIELD_V");
  TAtrItem& ruleItem = ItemOf(AAtr, "FKRULE_ID");
  TAtrItem& delTrItem = ItemOf(AAtr, "DEP_DELTR");
  const bool isNew = AAtr.New;
  const bool delTr = AsBool(delTrItem.Value());

  TObjLink* link = nullptr;
  if (isNew) {
    // A new link needs both its child and its parent object.
    if (childItem.Value().isNull()) AAtr.RaiseCheckInsertAtrItem(&childItem);
    if (parentItem.Value().isNull()) AAtr.RaiseCheckInsertAtrItem(&parentItem);
  } else {
    link = DB->ObjList->GetObjLinkById(AAtr.RecId());
    // On an existing link, the objects may not change, and neither may the child's column except
    // in letter case.
    for (TAtrItem* item : {&childItem, &parentItem})
      if (Changed(*item))
        Refuse(*item, QStringLiteral("Объекты связи \"%s\" изменить нельзя."),
               {link->ChildFld()->Capt()});
    if (Changed(columnItem) && columnItem.AsString().toUpper() != link->ChildFld()->Field())
      Refuse(columnItem, QStringLiteral("Поле \"%s\" в базе данных переименовать нельзя."),
             {link->ChildFld()->Capt()});
  }
  TObj* child = DB->ObjList->GetObjById(VarAsInt(childItem.Value()));
  TObj* parent = DB->ObjList->GetObjById(VarAsInt(parentItem.Value()));
  const TFKRule rule = DB->CodeToFKRule(ruleItem.Value());
  DB->FKRuleToSQL(rule);  // an unset rule is refused before anything is written
  // Rule and trigger DDL runs only on a real change of an existing link.
  const bool ruleChanged = !isNew && rule != link->FKRule();
  // Only a real change of the flag touches the trigger.
  const bool delTrChanged = isNew ? delTr : Changed(delTrItem) && delTr != link->DelTr();
  if (isNew) {
    if (!columnItem.Value().isNull() && columnItem.AsString().isEmpty())
      columnItem.SetValue(Variant::Null());
    if (!columnItem.Value().isNull()) {
      const QString typed = columnItem.AsString();
      CheckDDLName(
          &columnItem, typed, TDDLNameKind::Column, child->Table(),
          DerivedColumnNames(child->Table(), typed.toUpper(), true, false, parent->Table(), delTr));
    }
  }
  // Both tables are released only when a key or a trigger will change.
  if (isNew || ruleChanged || delTrChanged) ReleaseTables({child->Table(), parent->Table()});

  std::unique_ptr<TAtrFld> row;
  {
    TWriteBracket bracket;
    if (isNew) DropHistoryOf(child);
    if (isNew) {
      // The child's reference field; its type first, since the type resets the flags.
      row = NewRow<TAtrFld>("FLD");
      Put(*row, "FLDTYPE_ID", DB->FldTypeToCode(ftFK));
      Put(*row, "OBJ_ID_V", parent->Id());
      Put(*row, "FKRULE_ID_V", ruleItem.Value());
      Put(*row, "OBJ_ID", child->Id());
      Put(*row, "FLD_FIELD", columnItem.Value());
      Put(*row, "FLD_CAPT", Get(AAtr, "FLD_CAPT_V"));
      Put(*row, "FLD_NOTNULL", AsBool(Get(AAtr, "FLD_NOTNULL_V")));
      Put(*row, "FLD_SYS", AsBool(Get(AAtr, "DEP_SYS")));
      Put(*row, "FLD_SIZE", 0);
      Put(*row, "FLD_ROADDACC", true);
      Put(*row, "FLD_ROEDTACC", true);
      // The field row is posted and its column created before the link row is posted. Its FLD_ID
      // and final column name are then copied onto the link.
      row->Post();
      DB->CreateField(child->Table(), Get(*row, "FLD_FIELD").toString(),
                      AsBool(Get(*row, "FLD_NOTNULL")), AsBool(Get(*row, "FLD_DEF0")), ftFK, 0);
      Put(AAtr, "FLD_ID", Get(*row, "FLD_ID"));
      Put(AAtr, "FLD_FIELD_V", Get(*row, "FLD_FIELD"));
    }
    if (APostRow)
      APostRow();
    else
      AAtr.Post();
    const QString column = Get(AAtr, "FLD_FIELD_V").toString();
    // The key is created after the link row is stored, using the column name read back from it.
    if (isNew) DB->CreateFK(child->Table(), parent->Table(), column, parent->PKFld->Field(), rule);
    if (ruleChanged)
      ReplaceFK(child->Table(), parent->Table(), column, parent->PKFld->Field(), rule);
    if (delTrChanged) {
      // Setting the flag creates the parent's child-deleting trigger; clearing it drops that
      // trigger.
      if (delTr)
        DB->CreateFKTrigger(parent->Table(), child->Table(), parent->PKFld->Field(), column);
      else
        DB->DropFKTrigger(parent->Table(), child->Table());
    }
    if (isNew) CreateHistoryOf(child);
    bracket.Commit();
  }

  if (!isNew) {
    // An existing link takes the saved values, and its child field's rule is kept in step with it.
    AAtr.CopyDataTo(*link, false);
    link->ChildFld()->SetFKRule(rule);
    return;
  }
  // A new link adds both its reference field to the child object and the link to the parent
  // object.
  auto fld = std::make_unique<TFld>();
  row->CopyDataTo(*fld, true);
  TFld* added = child->AddLoadedFld(std::move(fld));
  added->SetFKObj(parent);
  added->SetFKRule(rule);
  auto created = std::make_unique<TObjLink>();
  AAtr.CopyDataTo(*created, true);
  parent->AddLoadedLink(std::move(created), added);
}

void DeleteDep(TObjLink* ALink) {
  TFld* fld = ALink->ChildFld();
  TObj* child = fld->Obj();
  TObj* parent = ALink->ParentObj();
  // As with a field, deleting a link is refused while anything sums its column or sums along the
  // link.
  CheckNotSummed(fld, ALink);
  const std::vector<TTemplChange> templChanges = TemplChanges({fld});
  ReleaseTables({child->Table(), parent->Table()});
  {
    TWriteBracket bracket;
    DropHistoryOf(child);
    // The trigger reads the column, so it is dropped before the column.
    if (ALink->DelTr()) DB->DropFKTrigger(parent->Table(), child->Table());
    DB->DropField(child->Table(), fld->Field());
    Exec(QStringLiteral("delete from FLD where FLD_ID = :FLD_ID"), {{"FLD_ID", fld->Id()}});
    // The FLD row is deleted before the DEP row, within the same bracket.
    Exec(QStringLiteral("delete from DEP where DEP_ID = :DEP_ID"), {{"DEP_ID", ALink->Id()}});
    WriteTemplChanges(templChanges);
    CreateHistoryOf(child);
    bracket.Commit();
  }
  ForgetReference(fld, ALink, templChanges);
}
