-- Handheld data files. STK_HANDHELD_POSTED holds the records a posting took
-- (runs of record numbers S_RECNO to S_RECNO_TO, and a hash of the file's
-- content as it was posted), written in the posting's transaction: the "Y"
-- marks reach the file only after the commit, and a validation that finds
-- rows here for the unchanged file marks those records posted, so a run cut
-- off between the two never posts them twice. STK_HANDHELD_OPEN names the file each data dialog has open (and
-- the connection holding it), so that one file is open in one dialog.
-- S_FILE_KEY is a hash of the file's full path, S_FILE the path itself.
CREATE TABLE STK_HANDHELD_POSTED (
  S_FILE_KEY VARCHAR(40) NOT NULL,
  S_RECNO INTEGER NOT NULL,
  S_RECNO_TO INTEGER NOT NULL,
  S_FILE_HASH VARCHAR(40),
  S_FILE VARCHAR(250),
  S_ID VARCHAR(35),
  S_POSTED TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
  CONSTRAINT STK_HANDHELD_POSTED_PK PRIMARY KEY (S_FILE_KEY, S_RECNO)
);

CREATE TABLE STK_HANDHELD_OPEN (
  S_FILE_KEY VARCHAR(40) NOT NULL,
  S_FILE VARCHAR(250),
  S_USER VARCHAR(20),
  S_ATTACHMENT BIGINT,
  S_OPENED TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
  CONSTRAINT STK_HANDHELD_OPEN_PK PRIMARY KEY (S_FILE_KEY)
);
