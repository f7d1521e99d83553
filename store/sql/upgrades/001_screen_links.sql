-- A link of a screen's own (a port as the link settings take it: "COMn", a
-- device path or "tcp://HOST:PORT", and the card's rate). A screen without a
-- row uses the program's link from table 通信.
create table if not exists screen_links (
  card  integer primary key,
  port  text    not null,
  baud  integer not null default 115200
);

-- What each screen's card acknowledged: one row per program number with a
-- hash of the block the card took and when. A screen with a row in
-- ledger_state whose known = 0 (or none at all) has an unknown ledger.
create table if not exists ledger (
  card    integer not null,
  number  integer not null,
  hash    text    not null,
  acked   text    not null,
  primary key (card, number)
);
create table if not exists ledger_state (
  card   integer primary key,
  known  integer not null default 0
);
