-- An order the cashier takes while the pass window runs: room 102, two dishes.
INSERT INTO cy_ctxf (cydh, th, ctbm, rq, sj, mc, jzbz, jsfs, bz, fwyxm) VALUES ('202612160001000103', '102', '01', '20261216', '12:05', '芙蓉厅', '0', '', '全单催菜', '小赵');
INSERT INTO cy_cpxf (cydh, cpbm, xh, zwmc, xssl, xsdj, xsje, rq, sj, th, zzbz, dybz, dyjh, hsmc, chsj, jsxm, jssj, jsrq, fwyxm) VALUES ('202612160001000103', '0045601000', '001', '水煮鱼', 1, 68.5, 68.5, '20261216', '12:06', '102', '0', '0', 'P1', '热菜', '*', '*', '*', '*', '小赵');
INSERT INTO cy_cpxf (cydh, cpbm, xh, zwmc, xssl, xsdj, xsje, rq, sj, th, zzbz, dybz, dyjh, hsmc, chsj, jsxm, jssj, jsrq, fwyxm) VALUES ('202612160001000103', '0012301000', '002', '宫保鸡丁', 1, 38, 38, '20261216', '12:06', '102', '0', '0', 'P1', '热菜', '*', '*', '*', '*', '小赵');
