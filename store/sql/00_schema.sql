-- Store schema. Table and column names are part of the stored format:
-- programs, dialogs and delivered data address them by these names.

create table cards (
  id          integer primary key autoincrement,
  card        text    not null default '',
  width       integer not null default 128,
  height      integer not null default 48,
  oe          integer not null default 0,
  color       integer not null default 0,
  showtime    integer not null default 0,
  waittime    integer not null default 0,
  addr        integer not null default 0,
  turnover    integer not null default 0,
  use138      integer not null default 1,
  ctype       integer not null default 0,
  scanmode    integer not null default 0,
  mirror      integer not null default 0,
  dspeed      integer not null default 15,
  dtime       integer not null default 15,
  lspeed      integer not null default 15,
  bdspeed1    integer not null default 15,
  bdspeed2    integer not null default 15,
  关机模式     integer not null default 48,
  第一组使能   integer not null default 0,
  第一组开机   text    not null default '8:00:00',
  第一组关机   text    not null default '18:00:00',
  第二组使能   integer not null default 0,
  第二组开机   text    not null default '8:00:00',
  第二组关机   text    not null default '18:00:00'
);

create table items (
  id        integer primary key autoincrement,
  name      text    not null default '',
  card      integer not null,
  item      integer not null default 0,
  frame     integer not null default 1,
  type      integer not null default 1,
  filetype  integer not null default 0,
  color     integer not null default 0,
  dmode     integer not null default 48,
  fmode     integer not null default 48,
  smode     integer,
  pagestop  integer not null default 3,
  speed     real    not null default 1,
  laststop  integer not null default 0,
  repeat    integer not null default 1,
  content   blob,
  边框       integer not null default 48,
  两边装饰   integer not null default 48,
  字体       integer not null default 48,
  左边距     integer not null default 0,
  右边距     integer not null default 0,
  上边距     integer not null default 0,
  下边距     integer not null default 0,
  上下对齐   integer not null default 0,
  域值       integer not null default 30,
  单行处理   integer not null default 0
);
create index items_by_card on items(card, item);

create table gp (
  id      integer primary key autoincrement,
  cardno  integer not null,
  name    text    not null default ''
);

create table 设置 (
  名称 text primary key,
  值   integer
);

create table 通信 (
  端口 integer not null default 0,
  速率 integer not null default 55
);

-- Interface texts: one set of rows per window, in a fixed order (ID).
create table 语言 (
  ID   integer not null,
  窗口 text    not null,
  简体 text    not null default '',
  繁体 text    not null default '',
  英文 text    not null default '',
  primary key (窗口, ID)
);

-- Entries of the effect and border lists; 序号 is the one-character code.
create table 方式 (
  属性 text    not null,
  排序 integer not null,
  序号 text    not null,
  简体 text    not null default '',
  繁体 text    not null default '',
  英文 text    not null default '',
  primary key (属性, 排序)
);
