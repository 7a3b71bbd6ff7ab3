-- Who holds a store's marketplace mark (MAS_STORE.M_CONNECT "T" while an
-- order manager works the store): the database attachment that set it. A
-- mark whose attachment no longer exists (its program was killed or lost its
-- connection) is free again; the mark keeps the value other programs read.
CREATE TABLE MAS_STORE_CONNECT (
  M_CODE D_CODE NOT NULL,
  M_ATTACHMENT BIGINT,
  M_TAKEN D_DATETIME,
  CONSTRAINT MAS_STORE_CONNECT_PK PRIMARY KEY (M_CODE)
);
