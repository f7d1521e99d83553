-- Delivered settings: Simplified Chinese interface; COM1 at 115,200 baud ("7").
insert into 设置(名称, 值) values ('语言', 1);
insert into 通信(端口, 速率) values (0, 55);
