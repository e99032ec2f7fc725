/*
 * Builds a small shop catalogue into a fresh test database: towns, customers owned by users, and
 * orders that reference a customer and a payer, each with a display template. The constructor
 * creates the three tables, then in one transaction writes the objects, fields, links, template
 * values with their paths, a sellers group with two users, and the rows. SetAcc, AddUUA and AddUGA
 * each run their own transaction. SetAcc returns the new UOA_ID that the other two take as AUOA,
 * so it has to be called first.
 */
#include "support/shopcatalogue.h"

#include <QDate>

#include "db/utils.h"

namespace shop {

namespace {

// One OBJ row with its display template; each object below gets one template value per %s in its
// template.
void Obj(int AId, const char* ATable, const char* ACapt, const char* ACapt2, const char* ATempl) {
  Write(
      "insert into OBJ (OBJ_ID, OBJ_TABLE, OBJ_CAPT, OBJ_CAPT2, OBJ_TEMPL) "
      "values (:0, :1, :2, :3, :4)",
      {AId, ATable, ACapt, ACapt2, ATempl});
}
// Only the columns listed are written, and the flags are stored as 0 or 1.
void Fld(int AId, int AObj, const char* AField, TFldType AType, const char* ACapt,
         bool ANotNull = false, bool AAcc = false, bool AVirt = false) {
  Write(
      "insert into FLD (FLD_ID, OBJ_ID, FLD_FIELD, FLDTYPE_ID, FLD_CAPT, FLD_NOTNULL, "
      "FLD_ACC, FLD_VIRT) values (:0, :1, :2, :3, :4, :5, :6, :7)",
      {AId, AObj, AField, DB->FldTypeToCode(AType), ACapt, int(ANotNull), int(AAcc), int(AVirt)});
}
// Every shop link uses the no-action rule.
void Dep(int AId, int AParent, int AChildFld) {
  Write("insert into DEP (DEP_ID, OBJ_ID, FLD_ID, FKRULE_ID) values (:0, :1, :2, :3)",
        {AId, AParent, AChildFld, DB->FKRuleToCode(fkNoAction)});
}
// One template value showing field AFld for object AObj; AHasPath 1 marks a value that has
// OBJVALPT path rows.
void Templ(int AId, int AObj, int AFld, int AHasPath) {
  Write(
      "insert into OBJVALUE (OBJVALUE_ID, OBJ_ID, FLD_ID, OBJVALUE_HASPATH) "
      "values (:0, :1, :2, :3)",
      {AId, AObj, AFld, AHasPath});
}
// One step of a template value's path, given as the link field to follow.
void TemplPath(int AId, int AValue, int AFld) {
  Write("insert into OBJVALPT (OBJVALPT_ID, OBJVALUE_ID, FLD_ID) values (:0, :1, :2)",
        {AId, AValue, AFld});
}

}  // namespace

Catalogue::Catalogue() {
  ExecWrite(
      "create table XTOWN (XTOWN_ID PK not null primary key, "
      "XTOWN_NAME varchar(40) character set UTF8)");
  // XCUST references XTOWN and XORDER references XCUST, so the tables are created in this order.
  ExecWrite(
      "create table XCUST (XCUST_ID PK not null primary key, "
      "XCUST_NAME varchar(60) character set UTF8, "
      "XTOWN_ID FK not null references XTOWN, USR_ID FK references USR)");
  ExecWrite(
      "create table XORDER (XORDER_ID PK not null primary key, XORDER_NUM INTEG, "
      "XORDER_DATE DATEONLY, XORDER_SUM NUM182, XCUST_ID FK not null references XCUST, "
      "XORDER_PAYER FK references XCUST, XORDER_NOTE varchar(100) character set UTF8)");
  InTransaction([&] {
    Obj(Ids::Town, "XTOWN", "Город", "Города", "%s");
    Fld(Ids::TownId, Ids::Town, "XTOWN_ID", ftPK, "Код города", true);
    Fld(Ids::TownName, Ids::Town, "XTOWN_NAME", ftString, "Название города");

    Obj(Ids::Cust, "XCUST", "Клиент", "Клиенты", "%s, %s");
    Fld(Ids::CustId, Ids::Cust, "XCUST_ID", ftPK, "Код клиента", true);
    Fld(Ids::CustName, Ids::Cust, "XCUST_NAME", ftString, "Фамилия");
    Fld(Ids::CustTown, Ids::Cust, "XTOWN_ID", ftFK, "Город клиента", true);
    Fld(Ids::CustOwner, Ids::Cust, "USR_ID", ftFK, "Менеджер", false, true);

    Obj(Ids::Order, "XORDER", "Заказ", "Заказы", "№%s, %s");
    Fld(Ids::OrderId, Ids::Order, "XORDER_ID", ftPK, "Код заказа", true);
    Fld(Ids::OrderNum, Ids::Order, "XORDER_NUM", ftInt, "Номер");
    Fld(Ids::OrderDate, Ids::Order, "XORDER_DATE", ftDate, "Дата");
    Fld(Ids::OrderSum, Ids::Order, "XORDER_SUM", ftNum182, "Сумма");
    Fld(Ids::OrderCust, Ids::Order, "XCUST_ID", ftFK, "Клиент", true);
    Fld(Ids::OrderPayer, Ids::Order, "XORDER_PAYER", ftFK, "Плательщик");
    Fld(Ids::OrderNote, Ids::Order, "XORDER_NOTE", ftString, "Примечание");
    // Two virtual fields with no column in XORDER: one of the template type and one with no type.
    Fld(Ids::OrderView, Ids::Order, "XORDER_VIEW", ftObjTempl, "Представление", false, false, true);
    Fld(Ids::OrderOdd, Ids::Order, "XORDER_ODD", ftNone, "Без типа", false, false, true);

    // The existing USR object is the parent of the customer's owner link.
    const int usr = VarAsInt(Scalar("select OBJ_ID from OBJ where OBJ_TABLE = 'USR'"));
    Dep(70401, Ids::Town, Ids::CustTown);
    Dep(70402, usr, Ids::CustOwner);
    Dep(70403, Ids::Cust, Ids::OrderCust);
    Dep(70404, Ids::Cust, Ids::OrderPayer);

    // Templates: a customer shows as "surname, town"; an order as "№number, town of its
    // customer" (two references away).
    Templ(70501, Ids::Town, Ids::TownName, 0);
    Templ(70502, Ids::Cust, Ids::CustName, 0);
    // The customer's second value is the town's name, reached through the customer's town link.
    Templ(70503, Ids::Cust, Ids::TownName, 1);
    TemplPath(70601, 70503, Ids::CustTown);
    Templ(70504, Ids::Order, Ids::OrderNum, 0);
    // The order's town takes two steps, the order's customer link and then the customer's town
    // link; for order 1 that leads to customer 1 and then to town 1.
    Templ(70505, Ids::Order, Ids::TownName, 1);
    // Path rows in reverse key order of insertion: the key, not the insertion, orders them.
    TemplPath(70603, 70505, Ids::CustTown);
    TemplPath(70602, 70505, Ids::OrderCust);

    // Users and groups.
    const int rgt = VarAsInt(Scalar("select USRGRP_RGT from USRGRP where USRGRP_ID = 1"));
    // Widens group 1 by 2 and places the sellers group as a leaf at the old right bound: if group
    // 1 were 1..2, it becomes 1..4 with the sellers at 2..3.
    Write("update USRGRP set USRGRP_RGT = USRGRP_RGT + 2 where USRGRP_ID = 1");
    Write(
        "insert into USRGRP (USRGRP_ID, USRGRP_LFT, USRGRP_RGT, USRGRP_NAME) "
        "values (:0, :1, :2, :3)",
        {Ids::Sellers, rgt, rgt + 1, "Продавцы"});
    // Both sellers belong to the new group.
    Write("insert into USR (USR_ID, USR_LOGIN, USR_NAME, USRGRP_ID) values (:0, :1, :2, :3)",
          {Ids::Seller, "x_petrov", "Петров П.", Ids::Sellers});
    Write("insert into USR (USR_ID, USR_LOGIN, USR_NAME, USRGRP_ID) values (:0, :1, :2, :3)",
          {Ids::Seller2, "x_orlov", "Орлов О.", Ids::Sellers});

    // Rows.
    Write("insert into XTOWN values (1, 'Москва')");
    Write("insert into XTOWN values (2, 'Тула')");
    Write("insert into XTOWN values (3, 'Омск')");
    // The customer columns are id, name, town and owner. Customer 1 is owned by user 1, customers
    // 2 and 4 by the two sellers, and customer 3 by no one.
    Write("insert into XCUST values (1, 'Иванов', 1, 1)");
    Write("insert into XCUST values (2, 'Петров', 2, :0)", {Ids::Seller});
    Write("insert into XCUST values (3, 'Сидоров', 3, null)");
    Write("insert into XCUST values (4, 'Орлов', 1, :0)", {Ids::Seller2});
    // The order columns are id, number, date, sum, customer, payer and note. Order 2 has no payer,
    // and order 4 is its own customer's payer with no date, sum or note.
    Write("insert into XORDER values (1, 101, :0, 100.5, 1, 2, 'срочно')", {QDate(2026, 1, 10)});
    Write("insert into XORDER values (2, 102, :0, 20, 2, null, 'обычный')", {QDate(2026, 2, 1)});
    Write("insert into XORDER values (3, 103, :0, 300, 3, 1, 'не срочно')", {QDate(2026, 3, 5)});
    Write("insert into XORDER values (4, 104, null, null, 4, 4, null)");
  });
}

// aNoAcc is stored as a null code, and adding is always allowed. The user's earlier rights on the
// object are deleted first.
int Catalogue::SetAcc(int AUsr, int AObj, TAcc ANoOwn, TAcc AOwn) {
  int id = 0;
  InTransaction([&] {
    Write("delete from UOA where USR_ID = :0 and OBJ_ID = :1", {AUsr, AObj});
    id = DB->GetGenId("UOA_ID");
    Write(
        "insert into UOA (UOA_ID, USR_ID, OBJ_ID, NOOWNACC_ID, OWNACC_ID, UOA_ADD) "
        "values (:0, :1, :2, :3, :4, 1)",
        {id, AUsr, AObj, ANoOwn == aNoAcc ? Variant::Null() : DB->AccToCode(ANoOwn),
         AOwn == aNoAcc ? Variant::Null() : DB->AccToCode(AOwn)});
  });
  return id;
}
// Adds a per-owner right under the UOA row AUOA returned by SetAcc.
void Catalogue::AddUUA(int AUOA, int AOwner, TAcc AAcc) {
  InTransaction([&] {
    Write("insert into UUA (UUA_ID, UOA_ID, USR_ID, ACC_ID) values (:0, :1, :2, :3)",
          {DB->GetGenId("UUA_ID"), AUOA, AOwner, DB->AccToCode(AAcc)});
  });
}
// Adds a per-group right under the UOA row AUOA returned by SetAcc.
void Catalogue::AddUGA(int AUOA, int AGroup, TAcc AAcc) {
  InTransaction([&] {
    Write("insert into UGA (UGA_ID, UOA_ID, USRGRP_ID, ACC_ID) values (:0, :1, :2, :3)",
          {DB->GetGenId("UGA_ID"), AUOA, AGroup, DB->AccToCode(AAcc)});
  });
}

}  // namespace shop

// The constructor does all the building.
void ShopTest::Build() {
  shop::Catalogue catalogue;
}
