-- Price levels of the tills: the codes a user group may be given.
CREATE TABLE MAS_PRICELEVEL (
  M_CODE D_CODE NOT NULL,
  M_DESC D_DESC,
  M_ODESC D_DESC,
  -- the cost that profit on the level is computed from: U unit, W warehouse
  M_COSTTYPE VARCHAR(1) DEFAULT 'U',
  M_AUTO_ADD D_FLAG,
  CONSTRAINT MAS_PRICELEVEL_PK PRIMARY KEY (M_CODE)
);
