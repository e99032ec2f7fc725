#include "ui/settings.h"

#include <QSettings>
#include <QUrl>

#include "db/fbclient.h"
#include "db/tdb.h"

std::unique_ptr<QSettings> ProgramSettings() {
  return std::make_unique<QSettings>(QStringLiteral("Korvalen"), QStringLiteral("Korvalen"));
}

QString UserSettingsGroup() {
  if (!DB || !DB->Connected() || DB->CurrentUserId == 0) return QString();
  // The session knows the user's id and name; the login is what a user recognises himself by.
  std::unique_ptr<fb::Statement> s = DB->CreateIBSQLS();
  fb::CloseOnExit closer(*s);
  s->SetSql(QStringLiteral("select USR_LOGIN from USR where USR_ID = :USR_ID"));
  s->SetParam(QStringLiteral("USR_ID"), DB->CurrentUserId);
  s->ExecQuery();
  if (s->Eof()) return QString();
  const QString login = s->Field(0).toString();
  return QStringLiteral("Users/") + QString::fromLatin1(QUrl::toPercentEncoding(login));
}
