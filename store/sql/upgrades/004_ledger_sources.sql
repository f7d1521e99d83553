-- What each acknowledged block was compiled from: a hash of its program's
-- row, its screen and the compiler (empty when it was not noted), and the
-- block's place among that compilation's blocks (part of parts). A send of
-- only the changed programs need not compile a program again whose every
-- block of the same source the card still holds.
alter table ledger add column source       text    not null default '';
alter table ledger add column source_part  integer not null default 0;
alter table ledger add column source_parts integer not null default 0;
