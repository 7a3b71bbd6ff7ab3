-- The count list of a store's stock take: one row per store and item,
-- copied from the item master when the store is prepared for the count.
-- The item entry screen of a stock take offers these rows.
CREATE TABLE MAS_STOCK_TAKE (
  M_CODE VARCHAR(4) NOT NULL,
  M_PLUCODE VARCHAR(15) NOT NULL,
  M_DESC D_DESC,
  M_ODESC D_DESC,
  M_BARCODE VARCHAR(40),
  M_LINKCODE VARCHAR(40) NOT NULL,
  M_ALU VARCHAR(40),
  M_UNITCOST D_AMOUNT,
  M_SHELF D_SHORTDESC,
  M_SALEPACK D_CODE,
  M_STOCKPACK D_CODE,
  M_TYPE VARCHAR(2),
  M_CS D_CODE,
  M_CS_ROW SMALLINT,
  M_CS_COL SMALLINT,
  M_GROUP D_CODE,
  M_DEPARTMENT D_CODE,
  M_CATEGORY D_CODE,
  M_BRAND D_CODE,
  M_PLULINKID VARCHAR(56),
  M_COLOR VARCHAR(10),
  M_SIZE VARCHAR(10),
  CONSTRAINT MAS_STOCK_TAKE_PK PRIMARY KEY (M_CODE, M_PLUCODE, M_LINKCODE)
);

-- The serials a store held when it was prepared for the count; the
-- stock-take posting marks them. One row per store, item and serial.
CREATE TABLE MAS_STOCK_TAKE_SN (
  M_STORE VARCHAR(4) NOT NULL,
  M_PLUCODE VARCHAR(15) NOT NULL,
  M_PLULINKID VARCHAR(56) NOT NULL,
  M_SN VARCHAR(40) NOT NULL,
  M_STATUS D_FLAG,
  M_ADJUST D_FLAG,
  CONSTRAINT MAS_STOCK_TAKE_SN_PK PRIMARY KEY (M_STORE, M_PLULINKID, M_SN)
);
