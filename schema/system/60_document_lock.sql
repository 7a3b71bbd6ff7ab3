-- Who holds a store's document-update mark: the database attachment that set
-- it. A mark whose attachment no longer exists (its program was killed or
-- lost its connection) is free again; the mark itself keeps the values every
-- other program reads.
CREATE TABLE MAS_STORE_LOCK (
  M_CODE D_CODE NOT NULL,
  M_ATTACHMENT BIGINT,
  M_TAKEN D_DATETIME,
  CONSTRAINT MAS_STORE_LOCK_PK PRIMARY KEY (M_CODE)
);
