-- The database delivered with the program. `tarnwell --init` writes a new
-- Data.db3 from this text; opening an older one adds the tables it lacks.
-- Rows are never deleted: what a supplier stops delivering keeps en = 0.

CREATE TABLE supplier (
    id      INTEGER PRIMARY KEY,
    name    TEXT DEFAULT '',
    en      INTEGER DEFAULT 1,
    link    TEXT DEFAULT '',
    type    TEXT DEFAULT 'xml',
    utf     INTEGER DEFAULT 0,
    margin  TEXT DEFAULT '1000000:1.0;'
);
CREATE INDEX supplier_name ON supplier (name);

CREATE TABLE supplier_excel_settings (
    primary_key                 INTEGER PRIMARY KEY,
    supplier_id                 INTEGER,
    page_category               INTEGER DEFAULT 1,
    pc_row_first                INTEGER DEFAULT 2,
    pc_col_category_id          INTEGER DEFAULT 1,
    pc_col_parent_category_id   INTEGER DEFAULT 2,
    pc_col_category_name        INTEGER DEFAULT 3,
    page_product                INTEGER DEFAULT 2,
    pp_row_first                INTEGER DEFAULT 2,
    pp_col_supplier_product_id  INTEGER DEFAULT 1,
    pp_col_supplier_category_id INTEGER DEFAULT 2,
    pp_col_product_vendor_code  INTEGER DEFAULT 0,
    pp_col_product_name         INTEGER DEFAULT 3,
    pp_col_product_description  INTEGER DEFAULT 0,
    pp_col_product_price        INTEGER DEFAULT 4,
    pp_col_product_currency     INTEGER DEFAULT 0,
    pp_col_product_vendor       INTEGER DEFAULT 0,
    pp_col_product_qnt          INTEGER DEFAULT 0,
    pp_col_product_group        INTEGER DEFAULT 0,
    pp_col_product_image        INTEGER DEFAULT 0,
    pp_parameter_col_first      INTEGER DEFAULT 0,
    pp_parameter_col_last       INTEGER DEFAULT 0,
    pp_parameter_step           INTEGER DEFAULT 3,
    pp_parameter_name           INTEGER DEFAULT 1,
    pp_parameter_value          INTEGER DEFAULT 2
);
CREATE INDEX supplier_excel_settings_supplier ON supplier_excel_settings (supplier_id);

-- margin '0': a new category follows its parent's or the supplier's rule.
CREATE TABLE category (
    id                      INTEGER PRIMARY KEY,
    supplier_id             INTEGER,
    supplier_cat_id         INTEGER,
    supplier_parent_cat_id  INTEGER DEFAULT 0,
    name                    TEXT DEFAULT '',
    en                      INTEGER DEFAULT 0,
    parent_id               INTEGER DEFAULT 0,
    margin                  TEXT DEFAULT '0'
);
CREATE INDEX category_natural ON category (supplier_id, supplier_cat_id);
CREATE INDEX category_parent ON category (parent_id);

CREATE TABLE product (
    id                      INTEGER PRIMARY KEY,
    supplier_id             INTEGER,
    supplier_category_id    INTEGER DEFAULT 0,
    supplier_prod_id        INTEGER,
    supplier_prod_id_code   TEXT DEFAULT '',
    supplier_group_id       INTEGER DEFAULT 0,
    name                    TEXT DEFAULT '',
    vendor                  TEXT DEFAULT '',
    vendor_code             TEXT DEFAULT '',
    description             TEXT DEFAULT '',
    currency                TEXT DEFAULT '',
    price                   REAL DEFAULT 0,
    oldprice                REAL DEFAULT 0,
    vendor_price            REAL DEFAULT 0,
    qnt                     INTEGER DEFAULT 0,
    en                      INTEGER DEFAULT 0,
    stock_status            INTEGER DEFAULT -1
);
CREATE INDEX product_natural ON product (supplier_id, supplier_prod_id, supplier_prod_id_code);

CREATE TABLE parameter (
    id                      INTEGER PRIMARY KEY,
    supplier_id             INTEGER,
    supplier_prod_id        INTEGER,
    supplier_prod_id_code   TEXT DEFAULT '',
    name                    TEXT DEFAULT '',
    value                   TEXT DEFAULT '',
    en                      INTEGER DEFAULT 0,
    unit                    TEXT DEFAULT ''
);
-- A product's own key only: its few rows are then read in the order they were
-- first written, so parameters and pictures keep the supplier's order (the
-- first picture is the product's main one).
CREATE INDEX parameter_product ON parameter (supplier_id, supplier_prod_id, supplier_prod_id_code);

CREATE TABLE picture (
    id                      INTEGER PRIMARY KEY,
    supplier_id             INTEGER,
    supplier_prod_id        INTEGER,
    supplier_prod_id_code   TEXT DEFAULT '',
    link                    TEXT DEFAULT '',
    en                      INTEGER DEFAULT 0
);
CREATE INDEX picture_product ON picture (supplier_id, supplier_prod_id, supplier_prod_id_code);

CREATE TABLE productgroup (
    id                      INTEGER PRIMARY KEY,
    supplier_id             INTEGER,
    supplier_group_id       INTEGER,
    en                      INTEGER DEFAULT 0
);
CREATE INDEX productgroup_natural ON productgroup (supplier_id, supplier_group_id);

-- What the last published catalogue held: per supplier the number of offers,
-- per offer its key, name and price. The safety gate compares a new catalogue
-- with it, the run report lists what changed. Replaced whole each time a
-- catalogue is really published; an older Data.db3 gains the tables on open.
CREATE TABLE IF NOT EXISTS published_supplier (
    supplier_id             INTEGER PRIMARY KEY,
    name                    TEXT DEFAULT '',
    offers                  INTEGER DEFAULT 0
);
CREATE TABLE IF NOT EXISTS published_offer (
    supplier_id             INTEGER,
    supplier_prod_id        INTEGER,
    supplier_prod_id_code   TEXT DEFAULT '',
    name                    TEXT DEFAULT '',
    price                   REAL DEFAULT 0
);
