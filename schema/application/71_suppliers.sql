-- Suppliers' payment terms, sales persons and groups (the supplier table itself
-- is made with the store tables, which copy stores into it).
CREATE TABLE MAS_TERMS (
  M_CODE D_SHORTDESC NOT NULL,
  M_DESC D_DESC,
  M_ODESC D_DESC,
  M_DAY D_INTEGER,
  CONSTRAINT MAS_TERMS_PK PRIMARY KEY (M_CODE)
);

-- M_ID counts up over the whole table; the key refuses a number handed out
-- twice (two supplier windows open at once) instead of storing it twice.
CREATE TABLE MAS_SUPPLIER_SP (
  M_ID D_INTEGER NOT NULL,
  M_SUPPLIER D_CODE NOT NULL,
  M_SALES_PERSON D_DESC,
  M_CONTACT D_SHORTDESC,
  M_SUPERVISOR D_DESC,
  M_STORE D_CODE,
  M_COMMENT D_MEMO,
  CONSTRAINT MAS_SUPPLIER_SP_PK PRIMARY KEY (M_ID)
);

CREATE TABLE MAS_SUPPLIER_GROUP (
  M_CODE VARCHAR(10) NOT NULL,
  M_DESC D_DESC,
  M_ODESC D_DESC,
  M_CREATE D_DATETIME,
  M_CHANGE D_DATETIME,
  CONSTRAINT MAS_SUPPLIER_GROUP_PK PRIMARY KEY (M_CODE)
);
