-- Store groups and store regions: the codes a store's M_TYPE and M_REGION hold.
-- The re-order figures of a store group are kept for the store re-order tools;
-- the store-group window neither shows nor sets them.
CREATE TABLE MAS_STORETYPE (
  M_CODE D_CODE NOT NULL,
  M_DESC D_DESC,
  M_ODESC D_DESC,
  M_ORDQTY D_AMOUNT,
  M_MINLEVEL D_AMOUNT,
  M_NORMLEVL D_AMOUNT,
  M_MAXLEVEL D_AMOUNT,
  CONSTRAINT MAS_STORETYPE_PK PRIMARY KEY (M_CODE)
);

CREATE TABLE MAS_REGION (
  M_CODE D_CODE NOT NULL,
  M_DESC D_DESC,
  M_ODESC D_DESC,
  CONSTRAINT MAS_REGION_PK PRIMARY KEY (M_CODE)
);
