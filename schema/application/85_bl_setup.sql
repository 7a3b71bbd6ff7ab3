-- Bonus campaigns of the outside loyalty programme: an empty store or item
-- key applies to every store or item; a multiplier above 1 gives bonus points
-- on receipts that reach the minimum spend.
CREATE TABLE MAS_BL_SETUP (
  M_STORE VARCHAR(6) DEFAULT '' NOT NULL,
  M_DATEFROM D_DATETIME NOT NULL,
  M_DATETO D_DATETIME NOT NULL,
  M_PLULINKID VARCHAR(56) DEFAULT '' NOT NULL,
  M_ACTIVE D_FLAG,
  M_PLUCODE VARCHAR(15),
  M_XPOINTS D_AMOUNT,
  M_RCPTMINSPEND D_AMOUNT,
  CONSTRAINT MAS_BL_SETUP_PK PRIMARY KEY (M_DATEFROM, M_DATETO, M_STORE, M_PLULINKID)
);
