-- Schema version of the database. The first release's databases are at 44;
-- a new database is then raised to the highest number of its upgrade.txt.
CREATE TABLE TMP_VERSION (
  M_DESC D_CODE NOT NULL,
  M_VERSION SMALLINT DEFAULT 0,
  CONSTRAINT TMP_VERSION_PK PRIMARY KEY (M_DESC)
);
INSERT INTO TMP_VERSION (M_DESC, M_VERSION) VALUES ('INDEX', 44);
