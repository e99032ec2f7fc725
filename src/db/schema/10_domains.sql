-- Domains every table of the system is built on. PK, FK and INTEG hold 32-bit integers,
-- BOOL holds 0 and 1, NUM18x hold decimals with 2, 3 and 4 fraction digits.
create domain PK as integer;
create domain FK as integer;
create domain INTEG as integer;
create domain BOOL as smallint check (value in (0, 1));
create domain NUM182 as numeric(18, 2);
create domain NUM183 as numeric(18, 3);
create domain NUM184 as numeric(18, 4);
create domain DATEONLY as date;
