-- Premiums and money notes of the tills (shifts, price levels and exchange
-- rates have files of their own).
CREATE TABLE MAS_PREMIUM (
  M_CODE D_CODE NOT NULL,
  M_DESC D_SHORTDESC,
  M_ODESC D_SHORTDESC,
  M_PREMIUM D_AMOUNT,
  CONSTRAINT MAS_PREMIUM_PK PRIMARY KEY (M_CODE)
);

-- A money note has no code: its description is its key.
CREATE TABLE MAS_MONEYNOTE (
  M_DESC D_DESC NOT NULL,
  M_ODESC D_DESC,
  M_RATE D_AMOUNT,
  CONSTRAINT MAS_MONEYNOTE_PK PRIMARY KEY (M_DESC)
);
