/*
 * Changes the logged-in user's own password within one write bracket: the stored USR_PAS of his
 * row is read, the current password is checked against it, the new one against its repeat and for
 * emptiness, and only then is its digest written and the bracket committed.
 */
#include "records/ownpassword.h"

#include "db/errors.h"
#include "db/password.h"
#include "db/tdb.h"
#include "records/writebracket.h"

void ChangeOwnPassword(const QString& ACurrent, const QString& ANew, const QString& ARepeat) {
  if (!DB->Connected() || DB->CurrentUserId == 0)
    RaiseExceptionPos(QStringLiteral("Вход в систему не выполнен."));
  TWriteBracket bracket;
  // Read in the write transaction, so that a change made meanwhile elsewhere is compared.
  auto select = DB->CreateIBSQLC();
  select->SetSql(QStringLiteral("select USR_PAS from USR where USR_ID = :USR_ID"));
  select->SetParam(QStringLiteral("USR_ID"), DB->CurrentUserId);
  select->ExecQuery();
  if (select->Eof()) RaiseExceptionPos(QStringLiteral("Пользователь не найден."));
  const QString stored = select->Field(QStringLiteral("USR_PAS")).toString();
  select->Close();
  // Only an explicit TPasswordMatch::No refuses. The current password is checked before the new
  // pair, so a wrong current password is reported first even when the pair also disagrees.
  if (CheckPassword(ACurrent, stored) == TPasswordMatch::No)
    RaiseExceptionPos(QStringLiteral("Текущий пароль указан неверно."));
  if (ANew != ARepeat) RaiseExceptionPos(QStringLiteral("Новый пароль и его повтор не совпадают."));
  if (ANew.isEmpty()) RaiseExceptionPos(QStringLiteral("Пароль не может быть пустым."));

  auto update = DB->CreateIBSQLC();
  update->SetSql(QStringLiteral("update USR set USR_PAS = :USR_PAS where USR_ID = :USR_ID"));
  update->SetParam(QStringLiteral("USR_PAS"), PasswordDigest(ANew));
  update->SetParam(QStringLiteral("USR_ID"), DB->CurrentUserId);
  update->ExecQuery();
  if (update->RowsAffected() != 1) RaiseExceptionPos(QStringLiteral("Пользователь не найден."));
  update->Close();
  bracket.Commit();
}
