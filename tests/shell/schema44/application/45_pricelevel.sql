-- Price levels of the tills: the codes a user group may be given.
CREATE TABLE MAS_PRICELEVEL (
  M_CODE D_CODE NOT NULL,
  M_DESC D_DESC,
  M_ODESC D_DESC,
  CONSTRAINT MAS_PRICELEVEL_PK PRIMARY KEY (M_CODE)
);
