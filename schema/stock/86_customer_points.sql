-- One row per customer and point adjustment, written by position: the
-- columns and their order are part of the format.
CREATE TABLE AR_CUSTOMER_POINT_ADJ (
  AD_TRANSDATE D_DATETIME,
  AD_STORE VARCHAR(6),
  AD_CODE VARCHAR(20),
  AD_USERID VARCHAR(6),
  AD_POINT D_AMOUNT,
  AD_REASON VARCHAR(20),
  AD_TRANSDATETIME D_DATETIME
);
CREATE INDEX AR_CUSTOMER_POINT_ADJ_DATE ON AR_CUSTOMER_POINT_ADJ (AD_STORE, AD_TRANSDATE, AD_CODE);
-- The point adjustment folds a customer's open log rows together.
CREATE INDEX SAL_CUSTOMER_LOG_CODE ON SAL_CUSTOMER_LOG (CB_CODE, CB_STORE);
