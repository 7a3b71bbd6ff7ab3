-- Change stamps of the master files: one row per master file, keyed by its
-- six-letter stamp code, holding the local date and time of the last saved
-- insert or change of any of its records. The tills read them to know what
-- to download again.
CREATE TABLE MAS_DATE_UPDATE (
  M_FILE D_CODE NOT NULL,
  M_UPDATE D_DATETIME,
  CONSTRAINT MAS_DATE_UPDATE_PK PRIMARY KEY (M_FILE)
);
