// The value template of a record: a select built by the SQL builder.
#include "db/fbclient.h"
#include "db/tdb.h"
#include "db/utils.h"
#include "meta/obj.h"
#include "meta/templ.h"
#include "sql/filter.h"
#include "sql/sqlbuilder.h"

QString TObj::GetValueById(int AId) {
  const TTemplFldList& fields = TemplFldList();
  if (fields.Empty())
    RaiseExceptionPosFmt(QStringLiteral("У объекта \"%s\" не указаны поля для шаблона значения."),
                         {Capt()});
  const QString templ = Templ();
  if (templ.isEmpty())
    RaiseExceptionPosFmt(QStringLiteral("У объекта \"%s\" не указан шаблон значения."), {Capt()});
  const QString place = QStringLiteral("%s");
  // The count of "%s" places must equal the number of template fields; "%s (%s)" with two fields
  // passes.
  if (CountSubStr(place, templ) != fields.Count())
    RaiseExceptionPosFmt(QStringLiteral("У объекта \"%s\" количество значений \"%%s\" в шаблоне не "
                                        "соответствует количеству полей шаблона."),
                         {Capt()});

  TSQL sql;
  sql.NoAcc = true;
  sql.SetObj(this);
  for (const TObjValue* value : fields)
    sql.AddSelFld(value->Fld(), sql.AddJoin(value->Fld(), value->Path, false));
  TFilter filter;
  filter.RootFilterTree = TFilterTree::CreateByParam(0, PKFld, false, fttEqual, AId);
  // The filter is local, and the builder keeps only a pointer to it, so it must outlive SetParams
  // below.
  sql.AddFilter(&filter);
  const QString text = sql.GetSelectSQL();

  fb::Statement& select = IBSQLS();
  fb::CloseOnExit closer(select);
  select.SetSql(text);
  DebMsgFmt(QStringLiteral("Запрос получения значений шаблона для объекта \"%s\"\r\r%s"),
            {Capt(), text});
  sql.SetParams(select);
  select.ExecQuery();
  QString result = templ;
  // No record with that key: the template with its places left empty.
  if (select.Eof()) return result.replace(place, QString());
  // Each pass replaces the first remaining place. For example, "%s (%s)" with the columns "A" and
  // 5 becomes "A (5)". Places beyond the columns stay as they are.
  for (int i = 0; i < select.FieldCount(); ++i) {
    const qsizetype at = result.indexOf(place);
    if (at < 0) break;
    result.replace(at, place.size(), select.Field(i).toString());
  }
  return result;
}
