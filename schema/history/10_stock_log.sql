-- Cost and price history of an item: one row per item, three memos of
-- fixed-width lines under a header.
CREATE TABLE MAS_STOCK_LOG (
  M_PLULINKID VARCHAR(56) NOT NULL,
  M_COST_MEMO D_MEMO,
  M_PRICE_MEMO D_MEMO,
  M_DISCPRICE_MEMO D_MEMO,
  CONSTRAINT MAS_STOCK_LOG_PK PRIMARY KEY (M_PLULINKID)
);
