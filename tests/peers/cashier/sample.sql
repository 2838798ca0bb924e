-- The demo's sample day: two areas, rooms in every state, open, transferred and settled
-- orders, dish lines served and not, called-up and hurried lines, a returned dish, a
-- dish sold out, and the longest texts the lists show (a time with seconds, a dish name
-- of 16 characters, a room's unit of 5). One operator, 值班经理 (number 001), leaves
-- quillet with the password 6688: a password of this sample only, for trying the exit.
INSERT INTO xt_yhzl (yhbh, yhxm, yhmm) VALUES ('001', '值班经理', '6688');
INSERT INTO xt_jbcs (dmlb, dmbh, dmz) VALUES ('系统', 'XT_CCSL', '5');
INSERT INTO xt_dmb (lb, xm, bm, mc) VALUES ('1', '区位名称', '01', '大厅');
INSERT INTO xt_dmb (lb, xm, bm, mc) VALUES ('1', '区位名称', '02', '包房');
INSERT INTO xt_dmb (lb, xm, bm, mc) VALUES ('1', '打印设备', 'P1', '热菜打印机');
INSERT INTO cy_bmmc (ctbm, bmbh, bmbm, bmmc) VALUES ('01', '01', 'RC', '热菜');
INSERT INTO cy_bmmc (ctbm, bmbh, bmbm, bmmc) VALUES ('01', '02', 'LC', '凉菜');
INSERT INTO cy_bfmc (ctbm, th, mc, xsbz, zt00, zdxf, yddw, lxr) VALUES ('01', '101', '牡丹厅', '02', 'OC', 800, '东方公司', '张经理');
INSERT INTO cy_bfmc (ctbm, th, mc, xsbz, zt00, zdxf, yddw, lxr) VALUES ('01', '102', '芙蓉厅', '02', 'DO', 600, '华夏旅行社', '李女士');
INSERT INTO cy_bfmc (ctbm, th, mc, xsbz, zt00, zdxf, lxr, ddsj) VALUES ('01', '103', '海棠厅', '02', 'BL', 600, '王先生', '18:30');
INSERT INTO cy_bfmc (ctbm, th, mc, xsbz, zt00, zdxf) VALUES ('01', '104', '兰花厅', '02', 'BD', 500);
INSERT INTO cy_bfmc (ctbm, th, mc, xsbz, zt00) VALUES ('01', 'A1', '', '01', 'OC');
INSERT INTO cy_bfmc (ctbm, th, mc, xsbz, zt00) VALUES ('01', 'A2', '二号桌', '01', 'OD');
INSERT INTO cy_bfmc (ctbm, th, mc, xsbz, zt00) VALUES ('01', 'A3', '三号桌', '01', 'VC');
INSERT INTO cy_bfmc (ctbm, th, mc, xsbz, zt00) VALUES ('01', 'A4', '四号桌', '01', 'VD');
INSERT INTO cy_bfmc (ctbm, th, mc, xsbz, zt00) VALUES ('01', 'A5', '五号桌', '01', 'OO');
INSERT INTO cy_cpzl (cpbm, cpbh, ctbm, bmbh, zwmc, xsdj, gqbz, dymc) VALUES ('0012301000', '123', '01', '01', '宫保鸡丁', 38, '0', '1');
INSERT INTO cy_cpzl (cpbm, cpbh, ctbm, bmbh, zwmc, xsdj, gqbz, dymc) VALUES ('0045601000', '456', '01', '01', '水煮鱼', 68.5, '0', '');
INSERT INTO cy_cpzl (cpbm, cpbh, ctbm, bmbh, zwmc, xsdj, gqbz, dymc) VALUES ('0078901000', '789', '01', '02', '拍黄瓜', 12.1, '1', NULL);
INSERT INTO cy_cpzl (cpbm, cpbh, ctbm, bmbh, zwmc, xsdj, gqbz, dymc) VALUES ('0066601000', '666', '01', '01', '特色秘制香辣蟹配时令蔬菜及手工面', 168, '0', '1');
INSERT INTO cy_ctxf (cydh, th, ctbm, rq, sj, mc, jzbz, jsfs, bz, fwyxm) VALUES ('202612160001000101', '101', '01', '20261216', '11:30', '牡丹厅', '0', '全单叫起', '', '小王');
INSERT INTO cy_ctxf (cydh, th, ctbm, rq, sj, mc, jzbz, jsfs, bz, fwyxm) VALUES ('202612160001000102', 'A1', '01', '20261216', '11:45', '一号桌', '6', '', '催菜', '小李');
INSERT INTO cy_ctxf (cydh, th, ctbm, rq, sj, mc, jzbz, jsfs, bz, fwyxm) VALUES ('202612160001000090', 'A2', '01', '20261216', '10:15', '二号桌', '8', '', '', '小李');
INSERT INTO cy_cpxf (cydh, cpbm, xh, zwmc, xssl, xsdj, xsje, rq, sj, th, zzbz, dybz, dyjh, hsmc, chsj, jsxm, jssj, jsrq, fwyxm) VALUES ('202612160001000101', '0012301000', '001', '宫保鸡丁', 1, 38, 38, '20261216', '11:31', '101', '1', '1', 'P1', '热菜', '*', '*', '*', '*', '小王');
INSERT INTO cy_cpxf (cydh, cpbm, xh, zwmc, xssl, xsdj, xsje, rq, sj, th, zzbz, dybz, dyjh, hsmc, chsj, jsxm, jssj, jsrq, fwyxm) VALUES ('202612160001000101', '0045601000', '002', '水煮鱼', 1, 68.5, 68.5, '20261216', '11:32', '101', '0', '1', 'P1', '热菜', '*', '少辣', '*', '叫起', '小王');
INSERT INTO cy_cpxf (cydh, cpbm, xh, zwmc, xssl, xsdj, xsje, rq, sj, th, zzbz, dybz, dyjh, hsmc, chsj, jsxm, jssj, jsrq, fwyxm) VALUES ('202612160001000101', '0066601000', '003', '特色秘制香辣蟹配时令蔬菜及手工面', 1, 168, 168, '20261216', '11:33:45', '101', '0', '1', 'P1', '热菜', '*', '*', '*', '*', '小王');
INSERT INTO cy_cpxf (cydh, cpbm, xh, zwmc, xssl, xsdj, xsje, rq, sj, th, zzbz, dybz, dyjh, hsmc, chsj, jsxm, jssj, jsrq, fwyxm) VALUES ('202612160001000102', '0012301000', '001', '宫保鸡丁', 2, 38, 76, '20261216', '11:46', 'A1', '0', '0', 'P1', '热菜', '催菜', '*', '*', '*', '小李');
INSERT INTO cy_cpxf (cydh, cpbm, xh, zwmc, xssl, xsdj, xsje, rq, sj, th, zzbz, dybz, dyjh, hsmc, chsj, jsxm, jssj, jsrq, fwyxm) VALUES ('202612160001000102', '0078901000', '002', '拍黄瓜', -1, 12.1, -12.1, '20261216', '11:50', 'A1', '0', '2', 'P1', '凉菜', '*', '*', '*', '*', '小李');
INSERT INTO cy_cpxf (cydh, cpbm, xh, zwmc, xssl, xsdj, xsje, rq, sj, th, zzbz, dybz, hsmc) VALUES ('202612160001000090', '0012301000', '001', '宫保鸡丁', 1, 38, 38, '20261216', '10:16', 'A2', '1', '1', '热菜');
