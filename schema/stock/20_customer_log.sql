-- The tills' daily log per store, day and customer: what the customer spent,
-- owed and prepaid, and the points earned, opened, redeemed and adjusted.
-- CB_CLOSEDATE is empty while the row is open; the month and year ends
-- purge (and archive) the closed rows by it.
CREATE TABLE SAL_CUSTOMER_LOG (
  CB_STORE VARCHAR(6) NOT NULL,
  CB_TRANSDATE D_DATETIME NOT NULL,
  CB_CODE VARCHAR(20) NOT NULL,
  CB_CLOSEDATE D_DATETIME,
  CB_SALESAMT D_AMOUNT,
  CB_DEBTAMT D_AMOUNT,
  CB_PREPAIDAMT D_AMOUNT,
  CB_POINT D_AMOUNT,
  CB_OPOINT D_AMOUNT,
  CB_RPOINT D_AMOUNT,
  CB_TPOINT D_AMOUNT,
  CB_POINTADJUST D_AMOUNT,
  CB_UPDATE D_FLAG,
  CONSTRAINT SAL_CUSTOMER_LOG_PK PRIMARY KEY (CB_STORE, CB_TRANSDATE, CB_CODE)
);
CREATE INDEX SAL_CUSTOMER_LOG_CLOSE ON SAL_CUSTOMER_LOG (CB_STORE, CB_CLOSEDATE);
