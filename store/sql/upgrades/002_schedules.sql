-- When a program plays: one row per scheduled program (a program without a
-- row always plays). days: bit 0 Monday .. bit 6 Sunday, the days on which a
-- window starts. start_minute/end_minute: minutes after midnight, both null
-- for the whole day; an end before the start crosses midnight. first_day and
-- last_day ('yyyy-MM-dd', inclusive) bound the days a window may start on;
-- null is an open end. exclusive: while it holds, only the screen's holding
-- exclusive programs play.
create table if not exists schedules (
  program       integer primary key,
  days          integer not null default 127,
  start_minute  integer,
  end_minute    integer,
  first_day     text,
  last_day      text,
  exclusive     integer not null default 0
);

-- A program's schedule goes with the program.
create trigger if not exists schedules_follow_items after delete on items
begin
  delete from schedules where program = old.id;
end;

-- Emergency messages: the screens they cover (ids separated by commas), the
-- text, and when they began and end (seconds since 1970 UTC). ended is set
-- once the screens were given back to their plan, or the alert was removed.
create table if not exists alerts (
  id        integer primary key autoincrement,
  screens   text    not null,
  text      text    not null,
  starts    integer not null,
  ends      integer not null,
  ended     integer not null default 0
);
