-- Tax codes. Tax system "1": the goods-and-services tax codes parties and
-- documents carry (P001-P013 and S001-S010 predefined, A001-A999 added by
-- users). Systems "2" and "3": the item taxes TAX1 to TAX4 that items switch
-- on by their M_TAX1 to M_TAX4 flags, with their rounding, calculation and
-- discount-order settings summed up in M_STATUS.
CREATE TABLE MAS_TAX (
  M_CODE D_CODE NOT NULL,
  M_TAX_SYSTEM VARCHAR(2),
  M_DESC D_DESC,
  M_TAX_SYMBOL VARCHAR(15),
  M_LONGDESC VARCHAR(99),
  M_TAX_TRANSACTION VARCHAR(2),
  M_TAX_GROUP VARCHAR(2),
  M_RATE D_AMOUNT,
  M_ROUND_METHOD VARCHAR(2),
  M_ROUND_SPORE VARCHAR(2),
  M_CALCULATION VARCHAR(2),
  M_PLU_DISCOUNT VARCHAR(2),
  M_SUBTOTAL_DISCOUNT VARCHAR(2),
  M_ACTIVE D_FLAG,
  M_STATUS D_SHORTDESC,
  M_GLCODE VARCHAR(10),
  M_DATE_CREATE D_DATETIME,
  M_DATE_MODIFY D_DATETIME,
  CONSTRAINT MAS_TAX_PK PRIMARY KEY (M_CODE)
);
