-- Vouchers the tills accept as payment: how often each may be used, how often
-- it has been (counted from the tills' voucher payments) and what is left.
CREATE TABLE MAS_VOUCHER (
  M_ID VARCHAR(40) NOT NULL,
  M_REFERENCE VARCHAR(40),
  M_AMOUNT D_AMOUNT,
  M_TOTAL_COUNT INTEGER,
  M_USED_COUNT INTEGER,
  M_BALANCE_COUNT INTEGER,
  M_CHECK_EXPIRY D_FLAG,
  M_DATE_EXPIRY D_DATETIME,
  M_STATUS D_FLAG,
  M_STORE VARCHAR(6),
  M_DATE_CHANGE D_DATETIME,
  M_DATE_CREATE D_DATETIME,
  M_LINKING D_FLAG,
  CONSTRAINT MAS_VOUCHER_PK PRIMARY KEY (M_ID)
);
-- The voucher usage update selects the payments of a close-date range over
-- every store.
CREATE INDEX POS_PAYMENT_CLOSEDATE ON POS_PAYMENT (PYMT_CLOSEDATE);
