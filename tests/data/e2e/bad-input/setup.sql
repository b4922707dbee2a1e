INSERT INTO supplier (id, name, link, type, utf, margin, en) VALUES
  (1, 'Альфа', '{BASE}/alpha.xml', 'xml', 1, '1000000:1.1;1000:1.3;', 1),
  (2, 'Бета', '{BASE}/beta.xml', 'xml', 0, '1000000:1.0;', 1),
  (3, 'Нет фида', '{BASE}/status/404', 'xml', 0, '1000000:1.0;', 1),
  (4, 'Обрыв', '{BASE}/truncated.xml', 'xml', 1, '1000000:1.0;', 1),
  (5, 'Страница', '{BASE}/page.html', 'xml', 1, '1000000:1.0;', 1),
  (6, 'Не http', 'file:///etc/passwd', 'xml', 0, '1000000:1.0;', 1);
-- The shop switched category 7 of Альфа off before this run.
INSERT INTO category (supplier_id, supplier_cat_id, supplier_parent_cat_id, name, en, margin)
  VALUES (1, 7, 1, 'Отключённая', 0, '-1');
