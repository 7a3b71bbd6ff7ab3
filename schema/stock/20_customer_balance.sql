-- The running balance of each customer, kept by the tills' postings and the
-- customer point adjustment; the customer window only reads it.
CREATE TABLE SAL_CUSTOMER_BAL (
  CB_CODE VARCHAR(20) NOT NULL,
  CB_DEBTAMT D_AMOUNT,
  CB_LASTTRANSDATE D_DATETIME,
  CB_OPOINT D_AMOUNT,
  CB_POINTADJUST D_AMOUNT,
  CB_MPOINTADJUST D_AMOUNT,
  CB_YPOINTADJUST D_AMOUNT,
  CB_TPOINT D_AMOUNT,
  CONSTRAINT SAL_CUSTOMER_BAL_PK PRIMARY KEY (CB_CODE)
);
