-- Closed months and years per store, and the months prepared or pre-listed
-- for a stock take: S_PERIOD "M" month closed, "Y" year closed, "P" stock
-- take prepared, "Q" pre-listed. S_MEMO keeps what the event did.
CREATE TABLE STK_PERIOD_CLOSE (
  S_DATE D_DATETIME NOT NULL,
  S_STORE D_CODE NOT NULL,
  S_PERIOD D_FLAG NOT NULL,
  S_MEMO D_MEMO,
  CONSTRAINT STK_PERIOD_CLOSE_PK PRIMARY KEY (S_DATE, S_STORE, S_PERIOD)
);
