// Engine refusals told in the user's words: the engine names constraints, indexes and
// columns; the user knows objects and fields by their captions.
#include <ibase.h>

#include "db/format.h"
#include "db/tdb.h"
#include "meta/obj.h"
#include "meta/objlist.h"

namespace {

// An engine name as it is stored: system tables pad CHAR columns with blanks.
QString Name(const Variant& AValue) {
  return AValue.toString().trimmed();
}

// A column the engine names as "TABLE"."FIELD" (quoted or not).
std::pair<QString, QString> SplitColumn(const QString& AColumn) {
  QString text = AColumn;
  text.remove(QLatin1Char('"'));
  const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
  if (dot < 0) return {QString(), text};
  return {text.left(dot), text.mid(dot + 1)};
}

class TRefusal {
 public:
  explicit TRefusal(TDB& ADB) : FStatement(ADB.CreateIBSQLS()) {}

  // Tables outside the catalogue (the engine's own, during a change of structure) keep the
  // engine's words alone.
  QString Text(const fb::Error& AError) {
    if (AError.Has(isc_foreign_key_references_present) && AError.Has(isc_foreign_key)) {
      const auto [table, fields] = Constraint(AError.Args(isc_foreign_key).value(0));
      if (!Obj(table)) return {};
      return Format(
          QStringLiteral("Запись нельзя удалить: на нее ссылаются записи объекта \"%s\"."),
          {ObjCapt(table)});
    }
    if (AError.Has(isc_foreign_key)) {
      const auto [table, fields] = Constraint(AError.Args(isc_foreign_key).value(0));
      if (!Obj(table)) return {};
      const TFld* fld = Fld(table, fields.value(0));
      const QString target = fld && fld->FKObj() ? fld->FKObj()->Capt2() : QString();
      return Format(QStringLiteral("Запись нельзя сохранить: в поле \"%s\" указана запись "
                                   "объекта \"%s\", которой нет (ее могли удалить)."),
                    {FldCapt(table, fields.value(0)), target});
    }
    if (AError.Has(isc_unique_key_violation))
      return Duplicate(Constraint(AError.Args(isc_unique_key_violation).value(0)));
    if (AError.Has(isc_no_dup)) return Duplicate(Index(AError.Args(isc_no_dup).value(0)));
    if (AError.Has(isc_not_valid) || AError.Has(isc_not_valid_for)) {
      const QStringList args =
          AError.Has(isc_not_valid) ? AError.Args(isc_not_valid) : AError.Args(isc_not_valid_for);
      // A null is the only value the engine refuses that the editor lets through.
      if (!args.join(QLatin1Char(' ')).contains(QLatin1String("*** null ***"))) return {};
      const QString column = args.size() > 2 ? args.value(1) : args.value(0);
      const auto [table, field] = SplitColumn(column);
      if (!Obj(table)) return {};
      return Format(QStringLiteral("Невозможно %s запись для объекта \"%s\", т.к. для поля "
                                   "\"%s\" не указано значение."),
                    {AError.FromInsert() ? QStringLiteral("добавить") : QStringLiteral("изменить"),
                     ObjCaptSingle(table), FldCapt(table, field)});
    }
    // A table another table's foreign key still points at cannot be dropped.
    if (AError.Has(isc_primary_key_ref) && AError.Has(isc_dsql_drop_table_failed)) {
      const QString table = AError.Args(isc_dsql_drop_table_failed).value(0);
      const QStringList referring = ReferringTables(table);
      return Format(QStringLiteral("Таблицу объекта \"%s\" нельзя удалить: на нее ссылается "
                                   "таблица %s. Сначала удалите ссылающееся поле или объект."),
                    {ObjCaptSingle(table), referring.join(QStringLiteral(", "))});
    }
    // This session still holds the table: a window shows its data or a statement is prepared.
    if (AError.Has(isc_obj_in_use)) {
      // The engine gives the kind and the name ("TABLE", "STORE"), the name perhaps quoted.
      QString name = AError.Args(isc_obj_in_use).join(QLatin1Char(' '));
      name.remove(QLatin1Char('"'));
      name = name.trimmed().split(QLatin1Char(' ')).last();
      return Format(QStringLiteral("Структуру таблицы \"%s\" сейчас изменить нельзя: она "
                                   "используется (открыто окно с ее данными). Закройте окна "
                                   "этого объекта и повторите действие."),
                    {Obj(name) ? ObjCaptSingle(name) : name});
    }
    if (AError.Has(isc_update_conflict) || AError.Has(isc_lock_conflict) ||
        AError.Has(isc_deadlock) || AError.Has(isc_concurrent_transaction))
      return QStringLiteral(
          "Запись изменена или заблокирована другой транзакцией. Обновите данные и повторите "
          "действие.");
    if (AError.Has(isc_imp_exc) || AError.Has(isc_too_many_contexts) ||
        AError.Has(isc_dsql_string_char_length) || AError.Has(isc_req_depth_exceeded) ||
        AError.Has(isc_too_big_blr) || AError.Has(isc_exception_stack_overflow))
      return QStringLiteral(
          "Запрос слишком длинный или сложный для сервера базы данных. Упростите условия "
          "отбора.");
    return {};
  }

 private:
  struct TIndexed {
    QString Table;
    QStringList Fields;
  };

  // The table and the indexed fields of a constraint.
  TIndexed Constraint(const QString& AName) {
    FStatement->SetSql(
        QStringLiteral("select RDB$RELATION_NAME, RDB$INDEX_NAME from RDB$RELATION_CONSTRAINTS "
                       "where RDB$CONSTRAINT_NAME = :NAME"));
    FStatement->SetParam(QStringLiteral("NAME"), AName);
    FStatement->ExecQuery();
    fb::CloseOnExit closer(*FStatement);
    if (FStatement->Eof()) return {};
    const QString table = Name(FStatement->Field(0));
    const QString index = Name(FStatement->Field(1));
    return {table, IndexFields(index)};
  }

  TIndexed Index(const QString& AName) {
    FStatement->SetSql(
        QStringLiteral("select RDB$RELATION_NAME from RDB$INDICES where RDB$INDEX_NAME = :NAME"));
    FStatement->SetParam(QStringLiteral("NAME"), AName);
    FStatement->ExecQuery();
    fb::CloseOnExit closer(*FStatement);
    if (FStatement->Eof()) return {};
    const QString table = Name(FStatement->Field(0));
    return {table, IndexFields(AName)};
  }

  QStringList IndexFields(const QString& AIndex) {
    auto s = DB->CreateIBSQLS();
    s->SetSql(
        QStringLiteral("select RDB$FIELD_NAME from RDB$INDEX_SEGMENTS where RDB$INDEX_NAME = "
                       ":NAME order by RDB$FIELD_POSITION"));
    s->SetParam(QStringLiteral("NAME"), AIndex);
    s->ExecQuery();
    fb::CloseOnExit closer(*s);
    QStringList fields;
    for (; !s->Eof(); s->Next()) fields << Name(s->Field(0));
    return fields;
  }

  // The tables whose foreign keys reference ATable's key, named by object where described.
  QStringList ReferringTables(const QString& ATable) {
    auto s = DB->CreateIBSQLS();
    s->SetSql(QStringLiteral(
        "select distinct C.RDB$RELATION_NAME from RDB$REF_CONSTRAINTS R "
        "join RDB$RELATION_CONSTRAINTS K on K.RDB$CONSTRAINT_NAME = R.RDB$CONST_NAME_UQ "
        "join RDB$RELATION_CONSTRAINTS C on C.RDB$CONSTRAINT_NAME = R.RDB$CONSTRAINT_NAME "
        "where K.RDB$RELATION_NAME = :NAME and C.RDB$RELATION_NAME <> :NAME"));
    s->SetParam(QStringLiteral("NAME"), ATable);
    s->ExecQuery();
    fb::CloseOnExit closer(*s);
    QStringList tables;
    for (; !s->Eof(); s->Next()) {
      const QString table = Name(s->Field(0));
      tables << (Obj(table) ? QStringLiteral("объекта \"%1\"").arg(ObjCaptSingle(table)) : table);
    }
    return tables;
  }

  QString Duplicate(const TIndexed& AIndexed) {
    if (!Obj(AIndexed.Table)) return {};
    QStringList capts;
    for (const QString& field : AIndexed.Fields)
      capts << QStringLiteral("\"%1\"").arg(FldCapt(AIndexed.Table, field));
    if (capts.size() == 1)
      return Format(QStringLiteral("Запись нельзя сохранить: в объекте \"%s\" уже есть запись с "
                                   "таким значением поля %s."),
                    {ObjCapt(AIndexed.Table), capts.front()});
    return Format(QStringLiteral("Запись нельзя сохранить: в объекте \"%s\" уже есть запись с "
                                 "такими значениями полей %s."),
                  {ObjCapt(AIndexed.Table), capts.join(QStringLiteral(", "))});
  }

  static TObj* Obj(const QString& ATable) {
    if (ATable.isEmpty() || !DB->ObjList) return nullptr;
    // A table outside the catalogue is no error here.
    for (const auto& obj : *DB->ObjList)
      if (obj->Table() == ATable) return obj.get();
    return nullptr;
  }
  static const TFld* Fld(const QString& ATable, const QString& AField) {
    const TObj* obj = Obj(ATable);
    if (!obj) return nullptr;
    for (const TFld* fld : obj->FldList)
      if (fld->Field() == AField) return fld;
    return nullptr;
  }
  // Objects named by their list caption ("Сделки"); tables outside the catalogue by name.
  static QString ObjCapt(const QString& ATable) {
    const TObj* obj = Obj(ATable);
    return obj ? obj->Capt2() : ATable;
  }
  static QString ObjCaptSingle(const QString& ATable) {
    const TObj* obj = Obj(ATable);
    return obj ? obj->Capt() : ATable;
  }
  static QString FldCapt(const QString& ATable, const QString& AField) {
    const TFld* fld = Fld(ATable, AField);
    return fld ? fld->Capt() : AField;
  }

  std::unique_ptr<fb::Statement> FStatement;
};

}  // namespace

QString TDB::RefusalText(const fb::Error& AError) {
  // Without a connection the catalogue cannot be asked; the engine's text stands alone.
  if (!Connected()) return {};
  return TRefusal(*this).Text(AError);
}
