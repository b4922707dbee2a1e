#!/usr/bin/python3
"""Writes the price-list workbooks of the import tests, the end-to-end case and the demo.

Run with Debian's python3 (python3-openpyxl, python3-xlwt):
    /usr/bin/python3 tests/data/workbooks/make_import_workbooks.py
The outputs are committed; rerun only to change them.

The price list is laid out as suppliers export it: a groups sheet, then a
products sheet with a title line above its header row, parameters in groups of
three columns (name, unit, value), two picture links in one cell.
"""

import os

import openpyxl
import xlwt

HERE = os.path.dirname(os.path.abspath(__file__))
E2E = os.path.join(HERE, "..", "e2e", "excel-price-list")

GROUP_HEADER = ("Номер_группы", "Номер_родителя", "Название_группы")
GROUPS = [
    (10, None, "Электроинструмент"),
    (11, 10, "Дрели и шуруповёрты"),
    (12, 10, "Пилы 'Бобр' и ножовки"),
    (20, None, "Садовая техника"),
    (21, 20, "Газонокосилки"),
    (None, None, None),
    ("Итого групп: 5", None, None),
]

PRODUCT_TITLE = "Прайс-лист ООО «Инструмент-Опт» на 01.12.2024"
PRODUCT_HEADER = (
    "Уникальный_идентификатор", "Номер_группы", "Код_товара", "Название_позиции", "Описание",
    "Цена", "Валюта", "Производитель", "Наличие", "ID_группы_разновидностей",
    "Ссылка_изображения",
    "Название_Характеристики", "Измерение_Характеристики", "Значение_Характеристики",
    "Название_Характеристики", "Измерение_Характеристики", "Значение_Характеристики",
)
PRODUCTS = [
    (1001, 11, "DR-500", "Дрель ударная «Мастер» 500 Вт",
     "<p>Ударная дрель для бетона</p><p>Кейс в комплекте</p>", 3499.9, "UAH", "Мастер", "+", 501,
     "https://img.example.com/dr500-1.jpg, https://img.example.com/dr500-2.jpg",
     "Мощность", "Вт", 500, "Вес", "кг", "1,8"),
    (1002, "11", "DR-700", "Дрель ударная «Мастер» 700 Вт", "", "4 299,00", "UAH", "Мастер", "+",
     501, "https://img.example.com/dr700.jpg", "Мощность", "Вт", 700),
    (1003, 12, "SAW-185", "Пила дисковая 185 мм", "Пила по дереву", 5999, "UAH", "Бобр", "-", 0,
     None, "Диаметр диска", "мм", 185),
    (1004, 21, "MOW-40", "Газонокосилка электрическая", "", 15000, "UAH", "Газон", "+", None,
     "https://img.example.com/mow40.jpg"),
    (1005, 12, "SAW-H", "<![CDATA[Ножовка по дереву 'Зубр']]>", None, 650, "UAH", "Зубр", " +",
     None, "https://img.example.com/saw-h.jpg,,"),
    (1006, 11, "DR-BIT", "Набор свёрл", None, None, "UAH", "Мастер", "+"),
    (1007, 11, "DR-ERR", "Дрель с ошибкой в цене", None, "1.299.00", "UAH", "Мастер", "+"),
    (None,),
    ("Итого позиций: 7",),
]


def xlsx(path):
    book = openpyxl.Workbook()
    groups = book.active
    groups.title = "Группы"
    groups.append(GROUP_HEADER)
    for row in GROUPS:
        groups.append(row)
    products = book.create_sheet("Товары")
    products.append((PRODUCT_TITLE,))
    products.append(PRODUCT_HEADER)
    for row in PRODUCTS:
        products.append(row)
    book.save(path)


def xls(path):
    book = xlwt.Workbook(encoding="utf-8")
    groups = book.add_sheet("Группы")
    for r, row in enumerate([GROUP_HEADER] + GROUPS):
        for c, value in enumerate(row):
            if value is not None:
                groups.write(r, c, value)
    products = book.add_sheet("Товары")
    for r, row in enumerate([(PRODUCT_TITLE,), PRODUCT_HEADER] + PRODUCTS):
        for c, value in enumerate(row):
            if value is not None:
                products.write(r, c, value)
    book.save(path)


DEMO_GROUPS = [
    ("Номер_группы", "Номер_родителя", "Название_группы"),
    (1, None, "Сад и огород"),
    (2, 1, "Полив"),
    (3, 1, "Садовый инструмент"),
]
DEMO_PRODUCTS = [
    ("Уникальный_идентификатор", "Номер_группы", "Название_позиции", "Цена", "Валюта",
     "Производитель", "Наличие", "Ссылка_изображения",
     "Название_Характеристики", "Измерение_Характеристики", "Значение_Характеристики"),
    (7001, 2, "Шланг поливочный 20 м", 1290, "UAH", "Росток", "+",
     "https://img.example.com/hose20.jpg", "Длина", "м", 20),
    (7002, 2, "Дождеватель круговой", 540.5, "UAH", "Росток", "+",
     "https://img.example.com/sprinkler.jpg", "Радиус", "м", 8),
    (7003, 3, "Секатор садовый", 899, "UAH", "Зубр", "+",
     "https://img.example.com/pruner-1.jpg, https://img.example.com/pruner-2.jpg",
     "Длина", "мм", 210),
    (7004, 3, "Грабли веерные", 650, "UAH", "Зубр", "-", "", "Ширина", "мм", 420),
]


def demo_xlsx(path):
    book = openpyxl.Workbook()
    groups = book.active
    groups.title = "Группы"
    for row in DEMO_GROUPS:
        groups.append(row)
    products = book.create_sheet("Товары")
    for row in DEMO_PRODUCTS:
        products.append(row)
    book.save(path)


def detection_xlsx(path):
    """Header rows with the cases column detection must tell apart."""
    book = openpyxl.Workbook()
    groups = book.active
    groups.title = "Группы"
    groups.append(("Группы товаров",))
    groups.append(())
    # Header row 3: a Cyrillic letter in another case does not match, and of
    # two equal headers the rightmost wins.
    groups.append(("Номер_родителя", "Номер_группы", "Название_группы", "номер_группы",
                   "Название_группы"))
    groups.append((0, 1, "Инструмент", None, "Инструмент"))
    products = book.create_sheet("Товары")
    products.append((
        "Код_товара", "Название_позиции", " Цена", "цена", "Валюта", "Описание",
        "Уникальный_идентификатор", "Номер_группы", "Производитель", "Наличие",
        "id_группы_разновидностей", "Ссылка_изображения", "Ссылка_изображения",
        "Название_Характеристики", "Измерение_Характеристики", "Значение_Характеристики",
        "Название_Характеристики", "Измерение_Характеристики", "Значение_Характеристики",
        "Название_Характеристики", "Измерение_Характеристики", "Значение_Характеристики",
    ))
    products.append(("A-1", "Дрель", 100, 100, "UAH"))
    plain = book.create_sheet("Без параметров")
    plain.append(("Уникальный_идентификатор", "Цена", "НАЛИЧИЕ"))
    plain.append((1, 100, "+"))
    book.save(path)


if __name__ == "__main__":
    xlsx(os.path.join(HERE, "import-price-list.xlsx"))
    xls(os.path.join(HERE, "import-price-list.xls"))
    xlsx(os.path.join(E2E, "price-list.xlsx"))
    demo_xlsx(os.path.join(HERE, "demo-price-list.xlsx"))
    detection_xlsx(os.path.join(HERE, "column-detection.xlsx"))
