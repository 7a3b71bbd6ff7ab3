-- Starting data of a new application database: the price level the
-- starting store sells at (a store needs one).
INSERT INTO MAS_PRICELEVEL (M_CODE, M_DESC, M_ODESC)
VALUES ('RETAIL', 'Retail Price', 'Retail Price');
