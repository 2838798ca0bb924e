-- The dish-serving database shipped with quillet: the tables of the pass screens,
-- empty. The host cashier program fills them. Text columns compare as the
-- original server compared them: without regard to ASCII case and trailing
-- blanks (collation CITRIM of the embedded server).

CREATE TABLE cy_ctxf (
    cydh   char(18)  COLLATE CITRIM NOT NULL PRIMARY KEY,
    hyh    char(10)  COLLATE CITRIM,
    th     char(10)  COLLATE CITRIM,
    ctbm   char(10)  COLLATE CITRIM,
    fwyh   char(10)  COLLATE CITRIM,
    fh     char(10)  COLLATE CITRIM,
    rzdh   char(18)  COLLATE CITRIM,
    bcbh   char(10)  COLLATE CITRIM,
    jzdh   char(18)  COLLATE CITRIM,
    rq     char(8)   COLLATE CITRIM,
    sj     char(8)   COLLATE CITRIM,
    mc     char(30)  COLLATE CITRIM,
    rs     decimal(12,0),
    zdxf   decimal(12,2),
    cbje   decimal(12,2),
    xfje   decimal(12,2),
    sjje   decimal(12,2),
    zkje   decimal(12,2),
    dzje   decimal(12,2),
    yhl    decimal(12,2),
    yhje   decimal(12,2),
    fwf    decimal(12,2),
    fwfje  decimal(12,2),
    zzje   decimal(12,2),
    ysje   decimal(12,2),
    ssje   decimal(12,2),
    jzrq   char(8)   COLLATE CITRIM,
    jzsj   char(8)   COLLATE CITRIM,
    jzbz   char(1)   COLLATE CITRIM,
    jsfs   char(10)  COLLATE CITRIM,
    skjh   char(2)   COLLATE CITRIM,
    skyh   char(4)   COLLATE CITRIM,
    skyxm  char(20)  COLLATE CITRIM,
    fwyxm  char(20)  COLLATE CITRIM,
    gkxm   char(20)  COLLATE CITRIM,
    gsmc   char(40)  COLLATE CITRIM,
    tdh    char(10)  COLLATE CITRIM,
    zh     char(18)  COLLATE CITRIM,
    bz     char(150) COLLATE CITRIM
);

CREATE TABLE cy_cpxf (
    cydh   char(18)  COLLATE CITRIM NOT NULL,
    cpbm   char(10)  COLLATE CITRIM NOT NULL,
    cpbh   char(10)  COLLATE CITRIM,
    dwbh   char(10)  COLLATE CITRIM,
    lbbm   char(10)  COLLATE CITRIM,
    ctbm   char(10)  COLLATE CITRIM,
    bmbh   char(10)  COLLATE CITRIM,
    xh     char(3)   COLLATE CITRIM NOT NULL,
    zwmc   char(40)  COLLATE CITRIM,
    ywmc   char(40)  COLLATE CITRIM,
    xssl   decimal(12,2),
    xssl1  decimal(12,2),
    xssl2  decimal(12,2),
    chsl   decimal(12,2),
    cbdj   decimal(12,2),
    xsdj   decimal(12,2),
    xsdj1  decimal(12,2),
    xsdj2  decimal(12,2),
    xsje   decimal(12,2),
    zkl    decimal(12,2),
    zkje   decimal(12,2),
    fwf    decimal(12,2),
    fwje   decimal(12,2),
    xfe    decimal(12,2),
    xfje   decimal(12,2),
    rq     char(8)   COLLATE CITRIM,
    sj     char(8)   COLLATE CITRIM,
    fwyh   char(10)  COLLATE CITRIM,
    fwyxm  char(20)  COLLATE CITRIM,
    jsbh   char(10)  COLLATE CITRIM,
    jsxm   char(20)  COLLATE CITRIM,
    jsrq   char(20)  COLLATE CITRIM,
    ysdh   char(20)  COLLATE CITRIM,
    ddfs   char(10)  COLLATE CITRIM,
    jssj   char(10)  COLLATE CITRIM,
    th     char(10)  COLLATE CITRIM,
    zzbz   char(1)   COLLATE CITRIM,
    dybz   char(1)   COLLATE CITRIM,
    dyjh   char(10)  COLLATE CITRIM,
    chrq   char(8)   COLLATE CITRIM,
    chsj   char(8)   COLLATE CITRIM,
    chr    char(8)   COLLATE CITRIM,
    hsbm   char(10)  COLLATE CITRIM,
    hsmc   char(20)  COLLATE CITRIM,
    bz     char(60)  COLLATE CITRIM,
    PRIMARY KEY (cydh, cpbm, xh)
);

CREATE TABLE cy_bfmc (
    ctbm   char(2)   COLLATE CITRIM NOT NULL,
    th     char(10)  COLLATE CITRIM NOT NULL,
    fh     char(10)  COLLATE CITRIM,
    mc     char(30)  COLLATE CITRIM,
    lb     char(20)  COLLATE CITRIM,
    bfbm   char(10)  COLLATE CITRIM,
    xsbz   char(10)  COLLATE CITRIM,
    zt00   char(2)   COLLATE CITRIM,
    zdxf   decimal(12,2),
    dqxf   decimal(12,2),
    ysje   decimal(12,2),
    ydrq   char(10)  COLLATE CITRIM,
    ydsj   char(10)  COLLATE CITRIM,
    ddrq   char(10)  COLLATE CITRIM,
    ddsj   char(10)  COLLATE CITRIM,
    ddbz   char(10)  COLLATE CITRIM,
    yddw   char(60)  COLLATE CITRIM,
    lxdh   char(30)  COLLATE CITRIM,
    lxr    char(20)  COLLATE CITRIM,
    fwy    char(20)  COLLATE CITRIM,
    cpfs   char(10)  COLLATE CITRIM,
    psfs   char(10)  COLLATE CITRIM,
    czrq   char(10)  COLLATE CITRIM,
    czsj   char(10)  COLLATE CITRIM,
    czy    char(20)  COLLATE CITRIM,
    bz     char(250) COLLATE CITRIM,
    PRIMARY KEY (ctbm, th)
);

CREATE TABLE cy_cpzl (
    cpbm   char(10)  COLLATE CITRIM NOT NULL,
    cpbh   char(10)  COLLATE CITRIM,
    ctbm   char(10)  COLLATE CITRIM NOT NULL,
    dwbh   char(10)  COLLATE CITRIM,
    lbbm   char(10)  COLLATE CITRIM,
    bmbh   char(10)  COLLATE CITRIM,
    zwmc   char(40)  COLLATE CITRIM,
    ywmc   char(40)  COLLATE CITRIM,
    kcsl   decimal(12,2),
    cbdj   decimal(12,2),
    xsdj   decimal(12,2),
    xsdj1  decimal(12,2),
    xsdj2  decimal(12,2),
    xsdj3  decimal(12,2),
    zkl    decimal(12,2),
    fwf    decimal(12,2),
    xfe    decimal(12,2),
    ylcf   char(250) COLLATE CITRIM,
    gqbz   char(1)   COLLATE CITRIM,
    dymc   char(1)   COLLATE CITRIM,
    pyzf   char(20)  COLLATE CITRIM,
    wbzf   char(20)  COLLATE CITRIM,
    PRIMARY KEY (cpbm, ctbm)
);

CREATE TABLE cy_bmmc (
    ctbm   char(2)   COLLATE CITRIM NOT NULL,
    bmbh   char(2)   COLLATE CITRIM NOT NULL,
    bmbm   char(10)  COLLATE CITRIM NOT NULL,
    bmmc   char(16)  COLLATE CITRIM,
    PRIMARY KEY (ctbm, bmbh, bmbm)
);

CREATE TABLE cy_cplb (
    lbbh   char(10)  COLLATE CITRIM,
    lbmc   char(30)  COLLATE CITRIM
);

CREATE TABLE xt_yhzl (
    yhbh   char(10)  COLLATE CITRIM,
    yhxm   char(20)  COLLATE CITRIM,
    yhmm   char(20)  COLLATE CITRIM
);

CREATE TABLE xt_jbcs (
    dmlb   char(10)  COLLATE CITRIM,
    dmbh   char(20)  COLLATE CITRIM,
    dmz    char(60)  COLLATE CITRIM
);

CREATE TABLE xt_dmb (
    lb     char(10)  COLLATE CITRIM NOT NULL,
    xm     char(20)  COLLATE CITRIM NOT NULL,
    bm     char(10)  COLLATE CITRIM NOT NULL,
    mc     char(60)  COLLATE CITRIM,
    sm     char(30)  COLLATE CITRIM,
    jb     char(10)  COLLATE CITRIM,
    czrq   char(10)  COLLATE CITRIM,
    czsj   char(10)  COLLATE CITRIM,
    czy    char(20)  COLLATE CITRIM,
    bz     char(60)  COLLATE CITRIM,
    PRIMARY KEY (lb, xm, bm)
);

-- The pass window lists the open orders by their bill state at every refresh.
CREATE INDEX cy_ctxf_jzbz ON cy_ctxf (jzbz);
