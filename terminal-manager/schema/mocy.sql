-- tavrin's own database `mocy`: the base stations and terminals this computer
-- serves, the stored short messages, the employees, the table categories and the
-- stations' network addresses. Text columns compare as the original server
-- compared them, without regard to ASCII case and trailing blanks (collation
-- CITRIM of the embedded server), so computer names match as the pick lists do.

-- Base stations. 计算机 is the computer that serves the station: 15 wide, the
-- longest name the computer-name helper gives.
CREATE TABLE 无线基站 (
    编号   char(2)  COLLATE CITRIM NOT NULL PRIMARY KEY,
    名称   char(16) COLLATE CITRIM,
    状态   char(1)  COLLATE CITRIM,
    计算机 char(15) COLLATE CITRIM,
    串口   char(4)  COLLATE CITRIM
);

-- Ordering terminals: a terminal number is unique on its station only.
CREATE TABLE 无线终端 (
    编号     char(3)  COLLATE CITRIM NOT NULL,
    可用状态 char(1)  COLLATE CITRIM,
    出厂号   char(12) COLLATE CITRIM,
    基站编号 char(2)  COLLATE CITRIM NOT NULL,
    PRIMARY KEY (基站编号, 编号)
);

-- Stored short messages. 编号 is a whole number (max + 1 counted as numbers, not
-- as text); 是否已发送 '0' until the message went out.
CREATE TABLE 短信信箱 (
    编号       INTEGER PRIMARY KEY,
    发送机编号 char(3)  COLLATE CITRIM,
    接受机编号 char(3)  COLLATE CITRIM,
    内容       char(80) COLLATE CITRIM,
    是否已发送 char(1)  COLLATE CITRIM NOT NULL DEFAULT '0'
);

-- Employees. 密码 holds a salted hash (libcrypt), never the password itself; it
-- is compared by the program, not by the database, so it keeps exact comparison.
CREATE TABLE 雇员 (
    工号 char(4)  COLLATE CITRIM NOT NULL PRIMARY KEY,
    名字 char(20) COLLATE CITRIM,
    密码 varchar(128)
);

-- Table categories, one printer each.
CREATE TABLE 台类别 (
    编号 char(10) COLLATE CITRIM NOT NULL PRIMARY KEY,
    名称 char(20) COLLATE CITRIM
);

-- The network address of a station.
CREATE TABLE 站地址 (
    编号 char(2)  COLLATE CITRIM NOT NULL PRIMARY KEY,
    站IP char(15) COLLATE CITRIM
);
