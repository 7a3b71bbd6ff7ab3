-- Reason texts by list: "ADJUST" stock adjustment, "RETURN" returns outwards
-- and supplier return notes, "RECEIV" goods receiving, "POINT" customer
-- point changes. Document lines keep the text itself, not a key.
CREATE TABLE MAS_REASON (
  M_CODE D_CODE NOT NULL,
  M_DESC D_DESC NOT NULL,
  CONSTRAINT MAS_REASON_PK PRIMARY KEY (M_CODE, M_DESC)
);
