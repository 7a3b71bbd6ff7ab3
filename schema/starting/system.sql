-- Starting data of a new system database: the store Register.ini names as
-- DEFAULT_STORE (bound as :STORE), set up as the store window sets up a new
-- store, selling at the starting price level of the application database.
INSERT INTO MAS_STORE (M_CODE, M_DESC, M_SHORTDESC, M_DEFAULTPRICE, M_INVOICEPRICE,
  M_DEFAULT, M_LOCALCOST, M_CLOSED, M_TIN,
  M_QUOTATION, M_ORDER, M_DELIVERY, M_PURCHASE, M_RECEIVE, M_ADJUST,
  M_RETURN, M_TRFIN, M_TRFOUT, M_STKTAKE, M_PRODUCE)
VALUES (:STORE, 'Head Office', 'Head Office', 'RETAIL', 'RETAIL',
  'T', 'F', 'F', '00000000000000000000',
  '1Q', '1S', '1D', '1P', '1R', '1A',
  '1E', '1I', '1O', '1T', '1C');
