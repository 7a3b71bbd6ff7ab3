-- Goods in transit: one row per send or reverse of a receiving note. It lives
-- beside the notes and balances so that a send or reverse writes its row in
-- the same transaction as the transit quantities. The time is the table's.
CREATE TABLE STK_TRANSIT_LOG (
  S_DATETIME TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL,
  S_USER_POST D_CODE,
  S_ACTION D_SHORTDESC,
  S_ID VARCHAR(35) NOT NULL,
  S_STORE_FROM D_CODE,
  S_SUPPLIER D_CODE,
  S_REFNO VARCHAR(10),
  S_DATE D_DATETIME,
  S_INVOICENO D_SHORTDESC,
  S_QTY D_AMOUNT,
  S_TOTAL D_AMOUNT,
  S_REMARK D_DESC,
  S_STORE_TO D_CODE,
  S_DOCUMENT D_FLAG,
  S_STATUS D_FLAG
);
CREATE INDEX STK_TRANSIT_LOG_DATE ON STK_TRANSIT_LOG (S_DOCUMENT, S_DATETIME);
