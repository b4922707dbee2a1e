-- A switched-off supplier and an Excel supplier whose workbook is missing.
INSERT INTO supplier (name, link, type, utf, margin, en) VALUES
  ('Выключенный', '{BASE}/none.xml', 'xml', 0, '1000000:1.0;', 0),
  ('Книга', '/nonexistent/price.xlsx', 'excel', 0, '1000000:1.0;', 1),
  ('Без настроек', '/nonexistent/other.xlsx', 'excel', 0, '1000000:1.0;', 1);
INSERT INTO supplier_excel_settings (supplier_id) VALUES (2);
