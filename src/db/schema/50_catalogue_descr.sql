-- The catalogue describes itself: every catalogue table is an object whose fields are its
-- columns (generated from the table by INIT_OBJ); typed here are only captions, SIds, the
-- in-memory fields and the flags that differ from the generated ones.
-- The order of the objects is the order of the "Данные" menu in developer mode.

-- Objects, fields and links.
execute procedure INIT_OBJ('OBJ', 'Объект', 'Объекты');
execute procedure INIT_CAPT('OBJ', 'OBJ_ID', 'Код');
execute procedure INIT_CAPT('OBJ', 'OBJ_TABLE', 'Таблица');
execute procedure INIT_CAPT('OBJ', 'OBJ_CAPT', 'Название');
execute procedure INIT_CAPT('OBJ', 'OBJ_CAPT2', 'Название списка');
execute procedure INIT_CAPT('OBJ', 'OBJ_META', 'Объект каталога');
execute procedure INIT_CAPT('OBJ', 'OBJ_REF', 'Справочник');
execute procedure INIT_CAPT('OBJ', 'OBJ_SYS', 'Системный');
execute procedure INIT_CAPT('OBJ', 'OBJ_TEMPL', 'Шаблон значения', 'ObjTempl');
execute procedure INIT_CAPT('OBJ', 'OBJ_HASTREE', 'Есть иерархия');
execute procedure INIT_CAPT('OBJ', 'OBJ_TREE', 'Иерархия');
execute procedure INIT_CAPT('OBJ', 'OBJ_HIST', 'Вести историю изменений');

execute procedure INIT_OBJ('FLD', 'Поле', 'Поля');
execute procedure INIT_CAPT('FLD', 'FLD_ID', 'Код');
execute procedure INIT_CAPT('FLD', 'OBJ_ID', 'Объект');
execute procedure INIT_CAPT('FLD', 'FLD_FIELD', 'Столбец');
execute procedure INIT_CAPT('FLD', 'FLDTYPE_ID', 'Тип');
execute procedure INIT_CAPT('FLD', 'FLD_SIZE', 'Размер');
execute procedure INIT_CAPT('FLD', 'FLD_NOTNULL', 'Обязательное');
execute procedure INIT_CAPT('FLD', 'FLD_CAPT', 'Заголовок');
execute procedure INIT_CAPT('FLD', 'DEP_ID_AGR', 'Суммируемая связь');
execute procedure INIT_CAPT('FLD', 'FLD_ID_AGR', 'Суммируемое поле');
execute procedure INIT_CAPT('FLD', 'FLD_VIRT', 'Виртуальное');
execute procedure INIT_CAPT('FLD', 'FLD_SYS', 'Системное');
execute procedure INIT_CAPT('FLD', 'FLD_HASFRML', 'Есть формула');
execute procedure INIT_CAPT('FLD', 'FLD_DEF0', 'По умолчанию 0');
execute procedure INIT_CAPT('FLD', 'FLD_ROADDACC', 'Чтение при добавлении');
execute procedure INIT_CAPT('FLD', 'FLD_ROEDTACC', 'Чтение при изменении');
execute procedure INIT_CAPT('FLD', 'FLD_SID', 'Идентификатор');
execute procedure INIT_CAPT('FLD', 'FLD_META', 'Поле каталога');
execute procedure INIT_CAPT('FLD', 'FLD_ACC', 'Поле владельца');
execute procedure INIT_CAPT('FLD', 'FLD_NOTBL', 'Не для таблиц');
execute procedure INIT_CAPT('FLD', 'FLD_NOCRD', 'Не для карточек');
execute procedure INIT_CAPT('FLD', 'OBJ_ID_V', 'Внешний объект', 'FK');
execute procedure INIT_CAPT('FLD', 'FKRULE_ID_V', 'Правило удаления', 'FK');
execute procedure INIT_CAPT('FLD', 'FLD_FRML_V', 'Формула', 'Formula');

execute procedure INIT_OBJ('DEP', 'Связь', 'Связи');
execute procedure INIT_CAPT('DEP', 'DEP_ID', 'Код');
execute procedure INIT_CAPT('DEP', 'OBJ_ID', 'Главный объект');
execute procedure INIT_CAPT('DEP', 'FLD_ID', 'Поле ссылки');
execute procedure INIT_CAPT('DEP', 'FKRULE_ID', 'Правило удаления');
execute procedure INIT_CAPT('DEP', 'DEP_CAPT', 'Заголовок');
execute procedure INIT_CAPT('DEP', 'DEP_MAIN', 'Главная связь');
execute procedure INIT_CAPT('DEP', 'DEP_DET', 'Детальная связь');
execute procedure INIT_CAPT('DEP', 'DEP_SYS', 'Системная');
execute procedure INIT_CAPT('DEP', 'DEP_SID', 'Идентификатор');
execute procedure INIT_CAPT('DEP', 'DEP_DELTR', 'Удалять триггером');
execute procedure INIT_CAPT('DEP', 'OBJ_ID_V', 'Подчиненный объект', 'FK');
execute procedure INIT_CAPT('DEP', 'FLD_FIELD_V', 'Столбец ссылки', 'String', null, 31);
execute procedure INIT_CAPT('DEP', 'FLD_CAPT_V', 'Заголовок ссылки', 'String', null, 100);
execute procedure INIT_CAPT('DEP', 'FLD_NOTNULL_V', 'Ссылка обязательна', 'Boolean');

-- Formulas and value templates.
execute procedure INIT_OBJ('FRMLTREE', 'Узел формулы', 'Узлы формул');
execute procedure INIT_CAPT('FRMLTREE', 'FRMLTREE_ID', 'Код');
execute procedure INIT_CAPT('FRMLTREE', 'FLD_ID', 'Поле формулы');
execute procedure INIT_CAPT('FRMLTREE', 'FRMLTREE_LFT', 'Левая граница');
execute procedure INIT_CAPT('FRMLTREE', 'FRMLTREE_RGT', 'Правая граница');
execute procedure INIT_CAPT('FRMLTREE', 'FRMLFUNC_ID', 'Функция');
execute procedure INIT_CAPT('FRMLTREE', 'FLD_ID_VALUE', 'Поле');
execute procedure INIT_CAPT('FRMLTREE', 'FRMLTREE_VALUE', 'Значение');
execute procedure INIT_CAPT('FRMLTREE', 'FRMLTREE_HASPATH', 'Есть путь');

execute procedure INIT_OBJ('FRMLTRPT', 'Путь операнда формулы', 'Пути операндов формул');
execute procedure INIT_CAPT('FRMLTRPT', 'FRMLTRPT_ID', 'Код');
execute procedure INIT_CAPT('FRMLTRPT', 'FRMLTREE_ID', 'Узел формулы');
execute procedure INIT_CAPT('FRMLTRPT', 'FLD_ID', 'Поле пути');

execute procedure INIT_OBJ('OBJVALUE', 'Шаблон значения', 'Поля шаблонов значений');
execute procedure INIT_CAPT('OBJVALUE', 'OBJVALUE_ID', 'Код');
execute procedure INIT_CAPT('OBJVALUE', 'OBJ_ID', 'Объект');
execute procedure INIT_CAPT('OBJVALUE', 'FLD_ID', 'Поле');
execute procedure INIT_CAPT('OBJVALUE', 'OBJVALUE_HASPATH', 'Есть путь');

execute procedure INIT_OBJ('OBJVALPT', 'Путь поля шаблона', 'Пути полей шаблонов');
execute procedure INIT_CAPT('OBJVALPT', 'OBJVALPT_ID', 'Код');
execute procedure INIT_CAPT('OBJVALPT', 'OBJVALUE_ID', 'Поле шаблона');
execute procedure INIT_CAPT('OBJVALPT', 'FLD_ID', 'Поле пути');

-- Cards, table layouts, filters and detail books.
execute procedure INIT_OBJ('CARD', 'Карточка', 'Карточки');
execute procedure INIT_CAPT('CARD', 'CARD_ID', 'Код');
execute procedure INIT_CAPT('CARD', 'OBJ_ID', 'Объект');
execute procedure INIT_CAPT('CARD', 'CARD_SID', 'Идентификатор');
execute procedure INIT_CAPT('CARD', 'CARD_CAPT', 'Заголовок');
execute procedure INIT_CAPT('CARD', 'CARD_DEFAULT', 'По умолчанию');
execute procedure INIT_CAPT('CARD', 'CARD_DEV', 'Для разработчика');
execute procedure INIT_CAPT('CARD', 'CARD_WIDTH', 'Ширина');
execute procedure INIT_CAPT('CARD', 'CARD_HEIGHTATR', 'Высота полей');
execute procedure INIT_CAPT('CARD', 'CARD_HEIGHTDET', 'Высота деталей');

execute procedure INIT_OBJ('CTRLTREE', 'Контрол карточки', 'Контролы карточек');
execute procedure INIT_CAPT('CTRLTREE', 'CTRLTREE_ID', 'Код');
execute procedure INIT_CAPT('CTRLTREE', 'CARD_ID', 'Карточка');
execute procedure INIT_CAPT('CTRLTREE', 'CTRLTREE_LFT', 'Левая граница');
execute procedure INIT_CAPT('CTRLTREE', 'CTRLTREE_RGT', 'Правая граница');
execute procedure INIT_CAPT('CTRLTREE', 'CTRLTRTP_ID', 'Тип контрола');
execute procedure INIT_CAPT('CTRLTREE', 'CTRLTREE_SID', 'Идентификатор');
execute procedure INIT_CAPT('CTRLTREE', 'CTRLTREE_CAPT', 'Заголовок');
execute procedure INIT_CAPT('CTRLTREE', 'FLD_ID', 'Поле');
execute procedure INIT_CAPT('CTRLTREE', 'CTRLTREE_CLEFT', 'Контрол: слева');
execute procedure INIT_CAPT('CTRLTREE', 'CTRLTREE_CTOP', 'Контрол: сверху');
execute procedure INIT_CAPT('CTRLTREE', 'CTRLTREE_CWIDTH', 'Контрол: ширина');
execute procedure INIT_CAPT('CTRLTREE', 'CTRLTREE_CHEIGHT', 'Контрол: высота');
execute procedure INIT_CAPT('CTRLTREE', 'CTRLTREE_LLEFT', 'Метка: слева');
execute procedure INIT_CAPT('CTRLTREE', 'CTRLTREE_LTOP', 'Метка: сверху');
execute procedure INIT_CAPT('CTRLTREE', 'CTRLTREE_LWIDTH', 'Метка: ширина');
execute procedure INIT_CAPT('CTRLTREE', 'CTRLTREE_LHEIGHT', 'Метка: высота');
execute procedure INIT_CAPT('CTRLTREE', 'CTRLTREE_ROADD', 'Чтение при добавлении');
execute procedure INIT_CAPT('CTRLTREE', 'CTRLTREE_ROEDT', 'Чтение при изменении');

execute procedure INIT_OBJ('USRCARD', 'Карточка пользователя', 'Карточки пользователей');
execute procedure INIT_CAPT('USRCARD', 'USRCARD_ID', 'Код');
execute procedure INIT_CAPT('USRCARD', 'USR_ID', 'Пользователь');
execute procedure INIT_CAPT('USRCARD', 'CARD_ID', 'Карточка');

execute procedure INIT_OBJ('TBL', 'Таблица', 'Таблицы');
execute procedure INIT_CAPT('TBL', 'TBL_ID', 'Код');
execute procedure INIT_CAPT('TBL', 'OBJ_ID', 'Объект');
execute procedure INIT_CAPT('TBL', 'DEP_ID', 'Связь');
execute procedure INIT_CAPT('TBL', 'TBL_SID', 'Идентификатор');
execute procedure INIT_CAPT('TBL', 'TBL_CAPT', 'Заголовок');
execute procedure INIT_CAPT('TBL', 'TBL_DEFAULT', 'По умолчанию');
execute procedure INIT_CAPT('TBL', 'TBL_DEV', 'Для разработчика');

execute procedure INIT_OBJ('TBLTREE', 'Столбец таблицы', 'Столбцы таблиц');
execute procedure INIT_CAPT('TBLTREE', 'TBLTREE_ID', 'Код');
execute procedure INIT_CAPT('TBLTREE', 'TBL_ID', 'Таблица');
execute procedure INIT_CAPT('TBLTREE', 'TBLTREE_LFT', 'Левая граница');
execute procedure INIT_CAPT('TBLTREE', 'TBLTREE_RGT', 'Правая граница');
execute procedure INIT_CAPT('TBLTREE', 'FLD_ID', 'Поле');

execute procedure INIT_OBJ('USRTBL', 'Таблица пользователя', 'Таблицы пользователей');
execute procedure INIT_CAPT('USRTBL', 'USRTBL_ID', 'Код');
execute procedure INIT_CAPT('USRTBL', 'USR_ID', 'Пользователь');
execute procedure INIT_CAPT('USRTBL', 'TBL_ID', 'Таблица');

execute procedure INIT_OBJ('FLTR', 'Фильтр', 'Фильтры');
execute procedure INIT_CAPT('FLTR', 'FLTR_ID', 'Код');
execute procedure INIT_CAPT('FLTR', 'TBL_ID', 'Таблица');
execute procedure INIT_CAPT('FLTR', 'DEP_ID', 'Связь');
execute procedure INIT_CAPT('FLTR', 'OBJ_ID', 'Объект');
execute procedure INIT_CAPT('FLTR', 'FLTR_SID', 'Идентификатор');
execute procedure INIT_CAPT('FLTR', 'FLTR_CAPT', 'Заголовок');
execute procedure INIT_CAPT('FLTR', 'FLTR_ALWAYS', 'Применять всегда');
execute procedure INIT_CAPT('FLTR', 'FLTR_DEV', 'Для разработчика');

execute procedure INIT_OBJ('FLTRTREE', 'Условие фильтра', 'Условия фильтров');
execute procedure INIT_CAPT('FLTRTREE', 'FLTRTREE_ID', 'Код');
execute procedure INIT_CAPT('FLTRTREE', 'FLTR_ID', 'Фильтр');
execute procedure INIT_CAPT('FLTRTREE', 'FLTRTREE_LFT', 'Левая граница');
execute procedure INIT_CAPT('FLTRTREE', 'FLTRTREE_RGT', 'Правая граница');
execute procedure INIT_CAPT('FLTRTREE', 'FLTRTRTP_ID', 'Тип условия');
execute procedure INIT_CAPT('FLTRTREE', 'FLTRTREE_NOT', 'Отрицание');
execute procedure INIT_CAPT('FLTRTREE', 'FLTRTREE_VALUE', 'Значение');
execute procedure INIT_CAPT('FLTRTREE', 'FLTRTREE_SID', 'Идентификатор');
execute procedure INIT_CAPT('FLTRTREE', 'FLD_ID', 'Поле');
execute procedure INIT_CAPT('FLTRTREE', 'DEP_ID', 'Связь');
execute procedure INIT_CAPT('FLTRTREE', 'FLTRTREE_HASPATH', 'Есть путь');

execute procedure INIT_OBJ('FLTRTRPT', 'Путь условия фильтра', 'Пути условий фильтров');
execute procedure INIT_CAPT('FLTRTRPT', 'FLTRTRPT_ID', 'Код');
execute procedure INIT_CAPT('FLTRTRPT', 'FLTRTREE_ID', 'Условие фильтра');
execute procedure INIT_CAPT('FLTRTRPT', 'FLD_ID', 'Поле пути');

execute procedure INIT_OBJ('DETBOOK', 'Набор деталей', 'Наборы деталей');
execute procedure INIT_CAPT('DETBOOK', 'DETBOOK_ID', 'Код');
execute procedure INIT_CAPT('DETBOOK', 'OBJ_ID', 'Объект');
execute procedure INIT_CAPT('DETBOOK', 'DETBOOK_SID', 'Идентификатор');
execute procedure INIT_CAPT('DETBOOK', 'DETBOOK_CAPT', 'Заголовок');
execute procedure INIT_CAPT('DETBOOK', 'DETBOOK_DEFAULT', 'По умолчанию');
execute procedure INIT_CAPT('DETBOOK', 'DETBOOK_DEV', 'Для разработчика');

execute procedure INIT_OBJ('DETDEP', 'Деталь набора', 'Детали наборов');
execute procedure INIT_CAPT('DETDEP', 'DETDEP_ID', 'Код');
execute procedure INIT_CAPT('DETDEP', 'DETBOOK_ID', 'Набор деталей');
execute procedure INIT_CAPT('DETDEP', 'DEP_ID', 'Связь');

execute procedure INIT_OBJ('USRDET', 'Набор деталей пользователя', 'Наборы деталей пользователей');
execute procedure INIT_CAPT('USRDET', 'USRDET_ID', 'Код');
execute procedure INIT_CAPT('USRDET', 'USR_ID', 'Пользователь');
execute procedure INIT_CAPT('USRDET', 'DETBOOK_ID', 'Набор деталей');

-- Users, their group hierarchy and their rights.
execute procedure INIT_OBJ('USRGRP', 'Группа пользователей', 'Группы пользователей', 1, 1, 0, 1);
execute procedure INIT_CAPT('USRGRP', 'USRGRP_ID', 'Код');
execute procedure INIT_CAPT('USRGRP', 'USRGRP_LFT', 'Левый код', null, 'Lft');
execute procedure INIT_CAPT('USRGRP', 'USRGRP_RGT', 'Правый код', null, 'Rgt');
execute procedure INIT_CAPT('USRGRP', 'USRGRP_NAME', 'Название', null, 'Name');

execute procedure INIT_OBJ('USR', 'Пользователь', 'Пользователи', 1, 1, 1, 0, 1);
execute procedure INIT_CAPT('USR', 'USR_ID', 'Код');
execute procedure INIT_CAPT('USR', 'USR_LOGIN', 'Логин');
execute procedure INIT_CAPT('USR', 'USR_PAS', 'Пароль');
execute procedure INIT_CAPT('USR', 'USR_NAME', 'Имя');
execute procedure INIT_CAPT('USR', 'USRGRP_ID', 'Группа');
execute procedure INIT_CAPT('USR', 'USR_ADMIN', 'Администратор');

execute procedure INIT_OBJ('UOA', 'Доступ к объекту', 'Доступ к объектам');
execute procedure INIT_CAPT('UOA', 'UOA_ID', 'Код');
execute procedure INIT_CAPT('UOA', 'USR_ID', 'Пользователь');
execute procedure INIT_CAPT('UOA', 'OBJ_ID', 'Объект');
execute procedure INIT_CAPT('UOA', 'NOOWNACC_ID', 'Записи без владельца');
execute procedure INIT_CAPT('UOA', 'OWNACC_ID', 'Записи с владельцем');
execute procedure INIT_CAPT('UOA', 'UOA_ADD', 'Добавление записей');
execute procedure INIT_CAPT('UOA', 'UOA_TREE', 'Изменение иерархии');

execute procedure INIT_OBJ('UUA', 'Доступ к записям пользователя', 'Доступ к записям пользователей');
execute procedure INIT_CAPT('UUA', 'UUA_ID', 'Код');
execute procedure INIT_CAPT('UUA', 'UOA_ID', 'Доступ к объекту');
execute procedure INIT_CAPT('UUA', 'USR_ID', 'Владелец');
execute procedure INIT_CAPT('UUA', 'ACC_ID', 'Доступ');

execute procedure INIT_OBJ('UGA', 'Доступ к записям группы', 'Доступ к записям групп');
execute procedure INIT_CAPT('UGA', 'UGA_ID', 'Код');
execute procedure INIT_CAPT('UGA', 'UOA_ID', 'Доступ к объекту');
execute procedure INIT_CAPT('UGA', 'USRGRP_ID', 'Группа владельца');
execute procedure INIT_CAPT('UGA', 'ACC_ID', 'Доступ');

-- Summary tables.
execute procedure INIT_OBJ('ST', 'Сводная таблица', 'Сводные таблицы');
execute procedure INIT_CAPT('ST', 'ST_ID', 'Код');
execute procedure INIT_CAPT('ST', 'ST_NAME', 'Название');
execute procedure INIT_CAPT('ST', 'OBJ_ID', 'Объект');
execute procedure INIT_CAPT('ST', 'ROWFLD_ID', 'Поле строк');
execute procedure INIT_CAPT('ST', 'COLFLD_ID', 'Поле столбцов');
execute procedure INIT_CAPT('ST', 'DATFLD_ID', 'Поле данных');
execute procedure INIT_CAPT('ST', 'ROWGRP_ID', 'Группировка строк');
execute procedure INIT_CAPT('ST', 'COLGRP_ID', 'Группировка столбцов');

execute procedure INIT_OBJ('STROWPT', 'Путь поля строк', 'Пути полей строк');
execute procedure INIT_CAPT('STROWPT', 'STROWPT_ID', 'Код');
execute procedure INIT_CAPT('STROWPT', 'ST_ID', 'Сводная таблица');
execute procedure INIT_CAPT('STROWPT', 'FLD_ID', 'Поле пути');

execute procedure INIT_OBJ('STCOLPT', 'Путь поля столбцов', 'Пути полей столбцов');
execute procedure INIT_CAPT('STCOLPT', 'STCOLPT_ID', 'Код');
execute procedure INIT_CAPT('STCOLPT', 'ST_ID', 'Сводная таблица');
execute procedure INIT_CAPT('STCOLPT', 'FLD_ID', 'Поле пути');

execute procedure INIT_OBJ('STDATPT', 'Путь поля данных', 'Пути полей данных');
execute procedure INIT_CAPT('STDATPT', 'STDATPT_ID', 'Код');
execute procedure INIT_CAPT('STDATPT', 'ST_ID', 'Сводная таблица');
execute procedure INIT_CAPT('STDATPT', 'FLD_ID', 'Поле пути');

-- Currencies.
execute procedure INIT_OBJ('CURR', 'Валюта', 'Валюты', 1, 1, 1);
execute procedure INIT_CAPT('CURR', 'CURR_ID', 'Код');
execute procedure INIT_CAPT('CURR', 'CURR_BASE', 'Базовая');

execute procedure INIT_OBJ('CURRATE', 'Курс валюты', 'Курсы валют');
execute procedure INIT_CAPT('CURRATE', 'CURRATE_ID', 'Код');
execute procedure INIT_CAPT('CURRATE', 'CURR_ID', 'Валюта');
execute procedure INIT_CAPT('CURRATE', 'CURRATE_DATE', 'Дата');
execute procedure INIT_CAPT('CURRATE', 'CURRATE_VALUE', 'Курс');

-- Code tables.
execute procedure INIT_OBJ('FLDTYPE', 'Тип поля', 'Типы полей', 1, 1, 1);
execute procedure INIT_CAPT('FLDTYPE', 'FLDTYPE_ID', 'Код');
execute procedure INIT_CAPT('FLDTYPE', 'FLDTYPE_SID', 'Идентификатор');
execute procedure INIT_CAPT('FLDTYPE', 'FLDTYPE_CAPT', 'Название');

execute procedure INIT_OBJ('FKRULE', 'Правило удаления', 'Правила удаления', 1, 1, 1);
execute procedure INIT_CAPT('FKRULE', 'FKRULE_ID', 'Код');
execute procedure INIT_CAPT('FKRULE', 'FKRULE_SID', 'Идентификатор');
execute procedure INIT_CAPT('FKRULE', 'FKRULE_SQL', 'Текст SQL');

execute procedure INIT_OBJ('FRMLFUNC', 'Функция формулы', 'Функции формул', 1, 1, 1);
execute procedure INIT_CAPT('FRMLFUNC', 'FRMLFUNC_ID', 'Код');
execute procedure INIT_CAPT('FRMLFUNC', 'FRMLFUNC_SID', 'Идентификатор');
execute procedure INIT_CAPT('FRMLFUNC', 'FRMLFUNC_CAPT', 'Название');

execute procedure INIT_OBJ('FLTRTRTP', 'Тип условия фильтра', 'Типы условий фильтров', 1, 1, 1);
execute procedure INIT_CAPT('FLTRTRTP', 'FLTRTRTP_ID', 'Код');
execute procedure INIT_CAPT('FLTRTRTP', 'FLTRTRTP_SID', 'Идентификатор');

execute procedure INIT_OBJ('CTRLTRTP', 'Тип контрола', 'Типы контролов', 1, 1, 1);
execute procedure INIT_CAPT('CTRLTRTP', 'CTRLTRTP_ID', 'Код');
execute procedure INIT_CAPT('CTRLTRTP', 'CTRLTRTP_SID', 'Идентификатор');
execute procedure INIT_CAPT('CTRLTRTP', 'CTRLTRTP_CAPT', 'Название');

execute procedure INIT_OBJ('ACC', 'Уровень доступа', 'Уровни доступа', 1, 1, 1);
execute procedure INIT_CAPT('ACC', 'ACC_ID', 'Код');
execute procedure INIT_CAPT('ACC', 'ACC_SID', 'Идентификатор');
execute procedure INIT_CAPT('ACC', 'ACC_NAME', 'Название');

execute procedure INIT_OBJ('DATEGRP', 'Группировка даты', 'Группировки дат', 1, 1, 1);
execute procedure INIT_CAPT('DATEGRP', 'DATEGRP_ID', 'Код');
execute procedure INIT_CAPT('DATEGRP', 'DATEGRP_SID', 'Идентификатор');
execute procedure INIT_CAPT('DATEGRP', 'DATEGRP_NAME', 'Название');
execute procedure INIT_CAPT('DATEGRP', 'DATEGRP_SHORT', 'Сокращение');

-- Links of all foreign keys above, with the captions the configurator shows on its tabs.
execute procedure INIT_LINKS;
execute procedure INIT_LINK('DEP', 'OBJ_ID', 'Подчиненные связи');
execute procedure INIT_LINK('DEP', 'FLD_ID', 'Главные связи');

-- Flags. Nested-set bounds are kept by the program, never typed; the digest of a password and
-- the administrator flag are no table columns (pickers of users show neither). Columns that the structure depends on can be set when a row is added only.
execute procedure INIT_SET('FRMLTREE', 'FRMLTREE_LFT,FRMLTREE_RGT', 'FLD_NOTBL', 1);
execute procedure INIT_SET('FRMLTREE', 'FRMLTREE_LFT,FRMLTREE_RGT', 'FLD_NOCRD', 1);
execute procedure INIT_SET('CTRLTREE', 'CTRLTREE_LFT,CTRLTREE_RGT', 'FLD_NOTBL', 1);
execute procedure INIT_SET('CTRLTREE', 'CTRLTREE_LFT,CTRLTREE_RGT', 'FLD_NOCRD', 1);
execute procedure INIT_SET('TBLTREE', 'TBLTREE_LFT,TBLTREE_RGT', 'FLD_NOTBL', 1);
execute procedure INIT_SET('TBLTREE', 'TBLTREE_LFT,TBLTREE_RGT', 'FLD_NOCRD', 1);
execute procedure INIT_SET('FLTRTREE', 'FLTRTREE_LFT,FLTRTREE_RGT', 'FLD_NOTBL', 1);
execute procedure INIT_SET('FLTRTREE', 'FLTRTREE_LFT,FLTRTREE_RGT', 'FLD_NOCRD', 1);
execute procedure INIT_SET('USRGRP', 'USRGRP_LFT,USRGRP_RGT', 'FLD_NOTBL', 1);
execute procedure INIT_SET('USRGRP', 'USRGRP_LFT,USRGRP_RGT', 'FLD_NOCRD', 1);
execute procedure INIT_SET('USR', 'USR_PAS,USR_ADMIN', 'FLD_NOTBL', 1);
execute procedure INIT_SET('OBJ', 'OBJ_TREE', 'FLD_ROADDACC', 1);
execute procedure INIT_SET('OBJ', 'OBJ_TABLE,OBJ_TREE', 'FLD_ROEDTACC', 1);
execute procedure INIT_SET('FLD', 'OBJ_ID,FLD_HASFRML', 'FLD_ROADDACC', 1);
execute procedure INIT_SET('FLD', 'OBJ_ID,FLD_FIELD,FLDTYPE_ID,FLD_SIZE,FLD_NOTNULL,FLD_DEF0,FLD_VIRT,DEP_ID_AGR,FLD_ID_AGR,FLD_HASFRML,OBJ_ID_V,FKRULE_ID_V', 'FLD_ROEDTACC', 1);
execute procedure INIT_SET('DEP', 'OBJ_ID,FLD_ID', 'FLD_ROADDACC', 1);
execute procedure INIT_SET('DEP', 'OBJ_ID,FLD_ID,FKRULE_ID,OBJ_ID_V,FLD_FIELD_V,FLD_CAPT_V,FLD_NOTNULL_V', 'FLD_ROEDTACC', 1);

-- Value templates: how a row of each object reads in a reference control. Objects without one
-- here get their first string column (99_finish.sql).
execute procedure INIT_TEMPL('OBJ', '%s', 'OBJ_CAPT2');
execute procedure INIT_TEMPL('FLD', '%s', 'FLD_CAPT');
execute procedure INIT_TEMPL('DEP', '%s: %s', 'FLD_ID.OBJ_ID.OBJ_CAPT2;FLD_ID.FLD_CAPT');
execute procedure INIT_TEMPL('CARD', '%s', 'CARD_CAPT');
execute procedure INIT_TEMPL('TBL', '%s', 'TBL_CAPT');
execute procedure INIT_TEMPL('FLTR', '%s', 'FLTR_CAPT');
execute procedure INIT_TEMPL('DETBOOK', '%s', 'DETBOOK_CAPT');
execute procedure INIT_TEMPL('USR', '%s', 'USR_NAME');
execute procedure INIT_TEMPL('FLDTYPE', '%s', 'FLDTYPE_CAPT');
execute procedure INIT_TEMPL('FKRULE', '%s', 'FKRULE_SQL');
execute procedure INIT_TEMPL('FRMLFUNC', '%s', 'FRMLFUNC_CAPT');
execute procedure INIT_TEMPL('CTRLTRTP', '%s', 'CTRLTRTP_CAPT');
execute procedure INIT_TEMPL('ACC', '%s', 'ACC_NAME');
execute procedure INIT_TEMPL('DATEGRP', '%s', 'DATEGRP_NAME');
