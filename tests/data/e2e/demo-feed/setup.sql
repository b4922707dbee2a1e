INSERT INTO supplier (name, link, type, utf, margin) VALUES
  ('Демо-поставщик', '{BASE}/demo-cp1251.xml', 'xml', 0, '1000000:1.2;1000:1.5;');
