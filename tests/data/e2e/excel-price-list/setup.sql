-- Two Excel suppliers on one two-sheet price list: the first names a groups
-- sheet the workbook lacks and ends alone; the second reads groups from sheet
-- 1 and products from sheet 2 (a title line and the header above row 3),
-- parameters as name, unit, value from column 12. The shop has a markup of
-- its own on group 12 and has switched group 21 off.
INSERT INTO supplier (id, name, link, type, utf, margin, en) VALUES
  (1, 'Не тот лист', '{CASE}/price-list.xlsx', 'excel', 0, '1000000:1.0;', 1),
  (2, 'Инструмент-Опт', '{CASE}/price-list.xlsx', 'excel', 0, '1000000:1.1;5000:1.3;', 1);
INSERT INTO supplier_excel_settings (supplier_id, page_category, pc_row_first,
    pc_col_category_id, pc_col_parent_category_id, pc_col_category_name, page_product,
    pp_row_first, pp_col_supplier_product_id, pp_col_supplier_category_id,
    pp_col_product_vendor_code, pp_col_product_name, pp_col_product_description,
    pp_col_product_price, pp_col_product_currency, pp_col_product_vendor, pp_col_product_qnt,
    pp_col_product_group, pp_col_product_image, pp_parameter_col_first, pp_parameter_col_last,
    pp_parameter_step, pp_parameter_name, pp_parameter_value) VALUES
  (1, 5, 2, 1, 2, 3, 2, 3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15, 3, 0, 2),
  (2, 1, 2, 1, 2, 3, 2, 3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15, 3, 0, 2);
INSERT INTO category (supplier_id, supplier_cat_id, margin) VALUES
  (2, 12, '10000:1.5;'),
  (2, 21, '-1');
