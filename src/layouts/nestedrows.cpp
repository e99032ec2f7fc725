/*
 * Helpers for writing catalogue trees: reserving a block of consecutive keys from a key's
 * sequence, and checking catalogue rights before rows are written.
 */
#include "layouts/nestedrows.h"

#include <climits>

#include "db/fbclient.h"
#include "db/format.h"
#include "meta/obj.h"

qint64 ReserveKeys(const TObj& AObj, int ACount) {
  if (!AObj.PKFld)
    RaiseExceptionPosFmt(QStringLiteral("ReserveKeys: У объекта \"%s\" нет ключевого поля."),
                         {AObj.Capt()});
  auto sequence = DB->CreateIBSQLS();
  // The sequence is named by the key field. gen_id advances it by ACount and answers the new
  // value, so a sequence at 100 with ACount 5 answers 105.
  sequence->SetSql(Format(QStringLiteral("select gen_id(%s, %d) from RDB$DATABASE"),
                          {AObj.PKFld->Field(), ACount}));
  sequence->ExecQuery();
  const qint64 last = sequence->Field(0).toInt();
  if (last > INT_MAX)
    RaiseExceptionPosFmt(
        QStringLiteral("ReserveKeys: Последовательность \"%s\" вышла за пределы целых чисел."),
        {AObj.PKFld->Field()});
  // This gives the first of the block: 105 - 5 + 1 = 101, so the keys are 101 through 105.
  return last - ACount + 1;
}

void CheckRowsAcc(const TObj& AObj, TAcc AAcc) {
  if (AObj.CanAccMeta(AAcc)) return;
  // aFull selects the delete message, and any other level selects the edit message.
  RaiseExceptionPosFmt(
      AAcc == aFull ? QStringLiteral("У вас нет доступа удалить эту запись объекта \"%s\".")
                    : QStringLiteral("У вас нет доступа редактировать эту запись объекта \"%s\"."),
      {AObj.Capt()});
}
