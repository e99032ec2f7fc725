// What the user reads when a value does not fit, does not convert or is refused by the engine:
// a sentence in the user's words naming the objects involved, the engine's text below it, and
// the database as it was.
#include <gtest/gtest.h>

#include <QLocale>
#include <functional>

#include "db/fbclient.h"
#include "meta/obj.h"
#include "records/atr.h"
#include "records/atritem.h"
#include "records/writebracket.h"
#include "support/demodb.h"

namespace {

class Refusals : public DemoDbTest {
 protected:
  void SetUp() override {
    DemoDbTest::SetUp();
    LoginAs("zuvard");
    // The expected texts and values below assume this locale: "1,5e3" is read as 1500, and the
    // ftNum182 limit is printed as "922337203685477,5807" with a comma.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  }
  void TearDown() override {
    // Restores the C locale before the base teardown, so later tests do not parse or print numbers
    // the Russian way.
    QLocale::setDefault(QLocale::c());
    DemoDbTest::TearDown();
  }

  // Runs one statement in a bracket of its own that is never committed.
  static void Write(const QString& ASql, std::initializer_list<Variant> AValues = {}) {
    // If ExecQuery throws, Commit is skipped and the bracket is left by unwinding. The loop below
    // then checks that no transaction stays open.
    TWriteBracket bracket;
    auto s = DB->CreateIBSQLC();
    s->SetSql(ASql);
    int i = 0;
    // Values are bound by position in list order: the first goes to :0, the second to :1.
    for (const Variant& v : AValues) s->SetParam(i++, v);
    s->ExecQuery();
    bracket.Commit();
  }
};

TEST_F(Refusals, EveryRefusalAndConversionIsToldInTheUsersWords) {
  // The smallest client that has a deal, so that deleting it is refused because deal rows refer to
  // it.
  const int client = Int("select min(CLIENT_ID) from DEAL");
  const int deal = Int("select min(DEAL_ID) from DEAL");
  const QString inn =
      Scalar("select CLIENT_INN from CLIENT where CLIENT_ID = :0", {client}).toString();
  const QString note = Scalar("select DEAL_NOTE from DEAL where DEAL_ID = :0", {deal}).toString();
  struct Case {
    const char* What;
    std::function<void()> Action;
    // Compared only with the text before the first CRLF of the shown message.
    QString Lead;       // the first line the error box shows
    // When true, everything after the first CRLF must equal fb::Error::Message exactly. When
    // false, the message must be a single line.
    bool EngineDetail;  // the engine's own text follows as the detail
  };
  const Case cases[] = {
      // Text longer than its field is refused, never cut.
      {"a 16-digit ИНН",
       [&] {
         auto atr = Editor("CLIENT");
         atr->SetRecId(client);
         // Sixteen digits against a field of size 12. The expected text reports both lengths, 12
         // and 16.
         atr->GetByField("CLIENT_INN")->SetValue("1234567890123456");
         Commit(*atr);
       },
       "Невозможно изменить запись для объекта \"Клиент\", т.к. значение поля \"ИНН\" длиннее "
       "допустимого (размер поля — 12, длина значения — 16).",
       false},
      {"a 3,060-character note",
       [&] {
         auto atr = Editor("DEAL");
         atr->SetRecId(deal);
         // 3060 copies of one letter against a field of size 200. Length is counted in characters,
         // giving 3060 in the message.
         atr->GetByField("DEAL_NOTE")->SetValue(QString(3060, QChar(u'ж')));
         Commit(*atr);
       },
       "Невозможно изменить запись для объекта \"Сделка\", т.к. значение поля \"Примечание\" "
       "длиннее допустимого (размер поля — 200, длина значения — 3060).",
       false},
      // Numbers typed by the user.
      {"letters after an integer", [] { DB->StrToVarByFldType("100x", ftInt); },
       "Значение \"100x\" не является целым числом.", false},
      {"two separators", [] { DB->StrToVarByFldType("12,5.3", ftNum182); },
       "Значение \"12,5.3\" не является числом.", false},
      {"an exponent without digits", [] { DB->StrToVarByFldType("1,5e", ftNum183); },
       "Значение \"1,5e\" не является числом.", false},
      {"an integer beyond 32 bits", [] { DB->StrToVarByFldType("99999999999", ftInt); },
       "Число \"99999999999\" вне допустимого диапазона: от -2147483648 до 2147483647.", false},
      {"fifteen nines", [] { DB->StrToVarByFldType("999999999999999", ftNum182); },
       "Число \"999999999999999\" вне допустимого диапазона: от -922337203685477,5807 до "
       "922337203685477,5807.",
       false},
      // The engine's refusals.
      {"a client that has deals",
       [&] { Write("delete from CLIENT where CLIENT_ID = :0", {client}); },
       "Запись нельзя удалить: на нее ссылаются записи объекта \"Сделки\".", true},
      {"a deal of a client that is not there",
       [&] { Write("update DEAL set CLIENT_ID = -1 where DEAL_ID = :0", {deal}); },
       "Запись нельзя сохранить: в поле \"Клиент\" указана запись объекта \"Клиенты\", которой "
       "нет (ее могли удалить).",
       true},
      {"a login already used",
       [] { Write("update USR set USR_LOGIN = 'ivanov' where USR_LOGIN = 'orlova'"); },
       "Запись нельзя сохранить: в объекте \"Пользователи\" уже есть запись с таким значением "
       "поля \"Логин\".",
       true},
      {"a key already used",
       [&] {
         // Gives the smallest client that has deals the largest CLIENT_ID, which already belongs
         // to another row, so the key collides.
         Write("update CLIENT set CLIENT_ID = :0 where CLIENT_ID = :1",
               {client, Int("select max(CLIENT_ID) from CLIENT")});
       },
       "Запись нельзя сохранить: в объекте \"Клиенты\" уже есть запись с таким значением поля "
       "\"Код\".",
       true},
      {"a name left empty on insert",
       [] {
         // The same null name as the next case. Here the lead says "добавить" because of the
         // insert, where the update case says "изменить".
         Write(
             "insert into CLIENT (CLIENT_ID, CLIENT_NAME, CURR_ID) values (-5, null, "
             "(select min(CURR_ID) from CURR))");
       },
       "Невозможно добавить запись для объекта \"Клиент\", т.к. для поля \"Название\" не указано "
       "значение.",
       true},
      {"a name emptied on update",
       [&] { Write("update CLIENT set CLIENT_NAME = null where CLIENT_ID = :0", {client}); },
       "Невозможно изменить запись для объекта \"Клиент\", т.к. для поля \"Название\" не указано "
       "значение.",
       true},
      {"a record another transaction holds",
       [&] {
         fb::Transaction other(DB->Connection(), fb::TransactionKind::ReadCommittedNoWait);
         other.Start();
         fb::Statement hold(DB->Connection(), other);
         // The self-assignment changes no value but still takes the row's write lock in other.
         // That transaction stays open until the lambda returns, so the Write below conflicts with
         // it.
         hold.SetSql("update CLIENT set CLIENT_CITY = CLIENT_CITY where CLIENT_ID = :0");
         hold.SetParam(0, client);
         hold.ExecQuery();
         Write("update CLIENT set CLIENT_CITY = 'Тверь' where CLIENT_ID = :0", {client});
       },
       "Запись изменена или заблокирована другой транзакцией. Обновите данные и повторите "
       "действие.",
       true},
      {"a statement beyond the engine's limits",
       [] {
         // Reference paths become joins; the engine takes at most 256 in one statement.
         QString sql = "select 1 from RDB$DATABASE D0";
         // RDB$DATABASE appears once as D0 plus 299 joins, 300 in all, which is above the 256 the
         // comment names.
         for (int i = 1; i < 300; ++i) sql += QString(" join RDB$DATABASE D%1 on 1 = 1").arg(i);
         auto s = DB->CreateIBSQLS();
         s->SetSql(sql);
         s->ExecQuery();
       },
       "Запрос слишком длинный или сложный для сервера базы данных. Упростите условия отбора.",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    QString shown, engine;
    try {
      c.Action();
      // Reached only when the action threw nothing. The continue skips the message checks, which
      // would have nothing to compare.
      ADD_FAILURE() << "no refusal";
      continue;
    } catch (const fb::Error& e) {
      engine = e.Message();
      // Only fb::Error supplies engine text. A case caught as Exception leaves engine empty, so it
      // can pass only with EngineDetail false.
      shown = TDB::ErrorMessage(std::current_exception());
    } catch (const Exception&) {
      shown = TDB::ErrorMessage(std::current_exception());
    }
    // The first line is the user's sentence. The remaining lines are joined back with CRLF so that
    // a multi-line engine text compares whole.
    const QStringList lines = shown.split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.front(), c.Lead);
    if (c.EngineDetail)
      EXPECT_EQ(lines.mid(1).join(QStringLiteral("\r\n")), engine) << "the engine's text below";
    else
      EXPECT_EQ(lines.size(), 1);
    // Checked after every case, whichever way it failed, so that no refusal leaves a transaction
    // open.
    EXPECT_FALSE(DB->InTransaction());
  }
  // Nothing was cut or changed.
  EXPECT_EQ(Scalar("select CLIENT_INN from CLIENT where CLIENT_ID = :0", {client}).toString(), inn);
  EXPECT_EQ(Scalar("select DEAL_NOTE from DEAL where DEAL_ID = :0", {deal}).toString(), note);
  // Exactly one row means the client still exists, its name was not nulled, and the locked-row
  // update to 'Тверь' did not land.
  EXPECT_EQ(Int("select count(*) from CLIENT where CLIENT_ID = :0 and CLIENT_NAME is not null "
                "and CLIENT_CITY is distinct from 'Тверь'",
                {client}),
            1);
  // orlova still exists, so the duplicate-login update changed nothing.
  EXPECT_EQ(Int("select count(*) from USR where USR_LOGIN = 'orlova'"), 1);

  // What typing may give: partial input completed, an exponent read in the locale's form.
  struct Typed {
    const char* Text;
    TFldType Type;
    const char* Value;
  };
  // "-2,5e+1" reads as -25 with a comma and a signed exponent, and "1.5E-2" with a dot is accepted
  // too. "1e-9" and "0e99999" both give "0".
  for (const Typed& t : {Typed{"-5", ftInt, "-5"}, Typed{"1,5e3", ftNum182, "1500"},
                         Typed{"1.5E-2", ftNum184, "0.015"}, Typed{"-2,5e+1", ftNum183, "-25"},
                         Typed{"1e-9", ftNum184, "0"}, Typed{"0e99999", ftNum182, "0"}})
    EXPECT_EQ(DB->StrToVarByFldType(t.Text, t.Type).toString(), t.Value) << t.Text;
  // Unlike "0e99999", a non-zero mantissa with a huge exponent is not taken as zero; it throws
  // EVariantError.
  EXPECT_THROW(DB->StrToVarByFldType("1e999", ftNum182), EVariantError);
}

}  // namespace
