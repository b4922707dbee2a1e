#!/usr/bin/python3
"""Writes the workbook fixtures of the reader tests and the fuzzer's seeds.

Run with Debian's python3 (python3-openpyxl, python3-xlwt):
    /usr/bin/python3 tests/data/workbooks/make_workbooks.py
The outputs are committed; rerun only to change them.
"""

import datetime
import io
import os
import struct
import zipfile

import openpyxl
import xlwt

HERE = os.path.dirname(os.path.abspath(__file__))
SEEDS = os.path.join(HERE, "..", "..", "..", "fuzz", "corpus")

GROUPS = [
    ("Номер_группы", "Номер_родителя", "Название_группы"),
    (1, 0, "Инструмент"),
    (2, 1, "Дрели"),
    (3, 1, "Пилы «Бобр»"),
]
PRODUCTS = [
    ("Уникальный_идентификатор", "Номер_группы", "Название_позиции", "Цена", "Наличие",
     "Ссылка_изображения"),
    (1001, 2, "Дрель ударная", 1299.5, "+", "https://example.com/a.jpg, https://example.com/b.jpg"),
    (1002, 3, "Пила 'Мастер'", 24, "-", ""),
    (1003, 3, "Пила цепная", "3 499,90", "+", "https://example.com/c.jpg"),
]


def fixed_zip_info(name, method):
    info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
    info.compress_type = method
    return info


def write_package(path, parts, method=zipfile.ZIP_DEFLATED):
    with zipfile.ZipFile(path, "w") as archive:
        for name, text in parts:
            data = text.encode("utf-8") if isinstance(text, str) else text
            archive.writestr(fixed_zip_info(name, method), data)


def restore_package(source, target, method):
    """The same parts in a new zip, e.g. stored, so a fuzzer's mutations reach the XML."""
    with zipfile.ZipFile(source) as archive:
        parts = [(info.filename, archive.read(info.filename)) for info in archive.infolist()]
    write_package(target, parts, method)


def price_list_xlsx(path):
    book = openpyxl.Workbook()
    groups = book.active
    groups.title = "Группы"
    for row in GROUPS:
        groups.append(row)
    products = book.create_sheet("Товары")
    for row in PRODUCTS:
        products.append(row)
    products["G2"] = True
    products["H2"] = datetime.date(2017, 5, 10)
    products["I2"] = "=D2*2"
    # A chart sheet between the two worksheets: not a worksheet, so not numbered.
    book.create_chartsheet("Диаграмма", 1)
    book.save(path)


def price_list_xls(path):
    book = xlwt.Workbook(encoding="utf-8")
    groups = book.add_sheet("Группы")
    for r, row in enumerate(GROUPS):
        for c, value in enumerate(row):
            groups.write(r, c, value)
    products = book.add_sheet("Товары")
    for r, row in enumerate(PRODUCTS):
        for c, value in enumerate(row):
            products.write(r, c, value)
    products.write(1, 6, True)
    products.write(1, 7, datetime.date(2017, 5, 10), xlwt.easyxf(num_format_str="DD.MM.YYYY"))
    products.write(2, 6, 0.1 + 0.2)
    # Formatting alone beyond the values: it must not widen the used range.
    products.write(30, 20, "", xlwt.easyxf("pattern: pattern solid;"))
    offset = book.add_sheet("Смещённый")
    offset.write(2, 2, "Номер")
    offset.write(3, 2, 7)
    offset.write(9, 4, "Конец")
    book.save(path)


CONTENT_TYPES = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
<Default Extension="xml" ContentType="application/xml"/>
<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>
</Types>"""

ROOT_RELS = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>
</Relationships>"""

NS = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" ' \
     'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"

# Sheets in workbook order: a chart sheet (not counted) sits between them, and
# the last one names a part the package lacks.
HANDMADE_WORKBOOK = f"""<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<workbook {NS}><sheets>
<sheet name="Цены" sheetId="4" r:id="rId7"/>
<sheet name="Диаграмма" sheetId="5" r:id="rId5"/>
<sheet name="Смещённый" sheetId="1" r:id="rId3"/>
<sheet name="Пустой" sheetId="2" state="hidden" r:id="rId4"/>
<sheet name="Без данных" sheetId="3" r:id="rId8"/>
</sheets></workbook>"""

HANDMADE_RELS = f"""<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId3" Type="{REL}worksheet" Target="worksheets/sheet1.xml"/>
<Relationship Id="rId4" Type="{REL}worksheet" Target="./worksheets/../worksheets/empty.xml"/>
<Relationship Id="rId5" Type="{REL}chartsheet" Target="chartsheets/sheet1.xml"/>
<Relationship Id="rId7" Type="{REL}worksheet" Target="/xl/worksheets/data.xml"/>
<Relationship Id="rId8" Type="{REL}worksheet" Target="worksheets/missing.xml"/>
<Relationship Id="rId9" Type="{REL}sharedStrings" Target="sharedStrings.xml"/>
<Relationship Id="rId10" Type="{REL}hyperlink" Target="https://example.com/" TargetMode="External"/>
</Relationships>"""

HANDMADE_STRINGS = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="5" uniqueCount="5">
<si><t>Наименование</t></si>
<si><r><rPr><b/><sz val="11"/></rPr><t xml:space="preserve">Дрель </t></r><r><t>ударная</t></r><rPh sb="0" eb="1"><t>ふりがな</t></rPh></si>
<si><t>A_x000D_B</t></si>
<si><t></t></si>
<si><t>_x005F_x0041_ и _xD83D__xDE00_</t></si>
</sst>"""

# Rows and cells with and without references, formula results of every type,
# formatting far beyond the values, and a <dimension> that overstates the range.
HANDMADE_DATA = f"""<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<worksheet {NS}><dimension ref="A1:Z9999"/><sheetData>
<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="inlineStr"><is><t>Цена</t></is></c><c r="C1" t="inlineStr"><is><r><t>Нал</t></r><r><rPr><i/></rPr><t>ичие</t></r></is></c><c r="D1" t="str"><f>"Фл"&amp;"аг"</f><v>Флаг</v></c></row>
<row r="2"><c r="A2" t="s"><v>1</v></c><c r="B2" s="3"><v>1299.5</v></c><c r="C2" t="b"><v>1</v></c><c r="D2" t="e"><f>NA()</f><v>#N/A</v></c></row>
<row><c t="inlineStr"><is><t>Без ссылки</t></is></c><c><v>24</v></c><c><f>1+1</f><v>2</v></c><c t="b"><v>0</v></c></row>
<row r="5"><c r="A5" t="s"><v>2</v></c><c r="C5" t="s"><v>3</v></c><c r="E5"><v>0.30000000000000004</v></c><c t="str"><v>после E</v></c></row>
<row r="6"><c r="A6" s="1"/><c r="H6" s="1"/><c r="G6" t="s"><v>4</v></c></row>
<row r="7"><c r="B7" t="d"><v>2017-05-10T12:00:00</v></c><c r="C7"><f>A1</f></c><c r="D7" t="inlineStr"><is><t></t></is></c></row>
<row r="9999" s="1" customFormat="1"/>
</sheetData></worksheet>"""

# Main namespace under a prefix; values from C3 to E10.
HANDMADE_OFFSET = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><x:sheetData>
<x:row r="1" s="2" customFormat="1"/>
<x:row r="3"><x:c r="C3" t="inlineStr"><x:is><x:t>Номер</x:t></x:is></x:c><x:c r="D3" t="inlineStr"><x:is><x:t>Имя</x:t></x:is></x:c></x:row>
<x:row r="4"><x:c r="C4"><x:v>1</x:v></x:c><x:c r="D4" t="inlineStr"><x:is><x:t>Первый</x:t></x:is></x:c></x:row>
<x:row r="10"><x:c r="E10"><x:v>5</x:v></x:c></x:row>
</x:sheetData></x:worksheet>"""

HANDMADE_EMPTY = f"""<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<worksheet {NS}><dimension ref="A1"/><sheetData/></worksheet>"""

HANDMADE_CHART = f"""<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<chartsheet {NS}><sheetViews><sheetView workbookViewId="0"/></sheetViews></chartsheet>"""


def handmade_xlsx(path):
    write_package(path, [
        ("[Content_Types].xml", CONTENT_TYPES),
        ("_rels/.rels", ROOT_RELS),
        ("xl/workbook.xml", HANDMADE_WORKBOOK),
        ("xl/_rels/workbook.xml.rels", HANDMADE_RELS),
        ("xl/sharedStrings.xml", HANDMADE_STRINGS),
        ("xl/worksheets/data.xml", HANDMADE_DATA),
        ("xl/worksheets/sheet1.xml", HANDMADE_OFFSET),
        ("xl/worksheets/empty.xml", HANDMADE_EMPTY),
        ("xl/chartsheets/sheet1.xml", HANDMADE_CHART),
    ])


def compound_file(streams, mini=False):
    """A minimal OLE2 compound file (version 3) holding the given streams: each
    padded to 4096 bytes so that none lives in the mini stream, or, with mini,
    all of them (each below 4096 bytes) in the mini stream."""
    sector = 512
    names = list(streams)
    if mini:
        mini_stream = b""
        mini_fat = []
        mini_starts = []
        for name in names:
            data = streams[name]
            count = (len(data) + 63) // 64
            start = len(mini_fat)
            mini_starts.append(start)
            mini_fat += [start + i + 1 for i in range(count - 1)] + [0xFFFFFFFE]
            mini_stream += data.ljust(count * 64, b"\0")
        mini_fat_bytes = struct.pack(f"<{len(mini_fat)}I", *mini_fat)
        blobs = [mini_stream, mini_fat_bytes]
    else:
        blobs = [streams[n].ljust(max(4096, len(streams[n])), b"\0") for n in names]
    counts = [(len(b) + sector - 1) // sector for b in blobs]
    entries = 1 + len(names)
    dir_sectors = (entries * 128 + sector - 1) // sector
    total = dir_sectors + sum(counts)
    fat_sectors = 1
    while fat_sectors * 128 < total + fat_sectors:
        fat_sectors += 1
    fat = [0xFFFFFFFD] * fat_sectors
    first_dir = len(fat)
    fat += [first_dir + i + 1 for i in range(dir_sectors - 1)] + [0xFFFFFFFE]
    starts = []
    for count in counts:
        start = len(fat)
        starts.append(start)
        fat += [start + i + 1 for i in range(count - 1)] + [0xFFFFFFFE]
    fat += [0xFFFFFFFF] * (fat_sectors * 128 - len(fat))

    def entry(name, kind, child, right, start, size):
        encoded = name.encode("utf-16-le") + b"\0\0"
        return (encoded.ljust(64, b"\0") + struct.pack("<HBB", len(encoded), kind, 1) +
                struct.pack("<III", 0xFFFFFFFF, right, child) + b"\0" * 16 +
                struct.pack("<I", 0) + b"\0" * 16 + struct.pack("<IQ", start, size))

    # Siblings chained to the right in the directory's order (shorter names first).
    order = sorted(range(len(names)), key=lambda i: (len(names[i]), names[i].upper()))
    if mini:
        root = entry("Root Entry", 5, order[0] + 1, 0xFFFFFFFF, starts[0], len(blobs[0]))
        stream_starts = mini_starts
    else:
        root = entry("Root Entry", 5, order[0] + 1, 0xFFFFFFFF, 0xFFFFFFFE, 0)
        stream_starts = starts
    directory = root
    for i in range(len(names)):
        at = order.index(i)
        right = order[at + 1] + 1 if at + 1 < len(order) else 0xFFFFFFFF
        directory += entry(names[i], 2, 0xFFFFFFFF, right, stream_starts[i],
                           len(streams[names[i]]))
    directory = directory.ljust(dir_sectors * sector, b"\0")

    mini_fat_start, mini_fat_count = (starts[1], counts[1]) if mini else (0xFFFFFFFE, 0)
    difat = list(range(fat_sectors)) + [0xFFFFFFFF] * (109 - fat_sectors)
    header = (b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + b"\0" * 16 +
              struct.pack("<HHHHH", 0x3E, 3, 0xFFFE, 9, 6) + b"\0" * 6 +
              struct.pack("<IIIIIIIII", 0, fat_sectors, first_dir, 0, 4096, mini_fat_start,
                          mini_fat_count, 0xFFFFFFFE, 0) +
              struct.pack("<109I", *difat))
    body = struct.pack(f"<{len(fat)}I", *fat) + directory + b"".join(
        b.ljust(c * sector, b"\0") for b, c in zip(blobs, counts))
    return header + body


def encrypted_xlsx(path):
    """What an office suite writes for a workbook saved with a password: no zip,
    but a compound file with the encrypted package inside."""
    info = struct.pack("<HHI", 4, 4, 0x40) + b"<encryption/>"
    package = struct.pack("<Q", 1000) + bytes(range(256)) * 8
    with open(path, "wb") as out:
        out.write(compound_file({"EncryptionInfo": info, "EncryptedPackage": package}))


def password_xls(path):
    """A BIFF8 workbook whose globals carry a FILEPASS record (RC4), as a
    password-protected .xls does; the sheets' stream positions are moved along."""
    book = xlwt.Workbook(encoding="utf-8")
    book.add_sheet("Лист1").write(0, 0, "секрет")
    stream = bytearray(book.get_biff_data())
    bof_length = struct.unpack_from("<H", stream, 2)[0]
    at = 4 + bof_length
    filepass = struct.pack("<HHHHH", 0x002F, 54, 1, 1, 1) + bytes(48)
    stream[at:at] = filepass
    position = 0
    while position + 4 <= len(stream):
        kind, length = struct.unpack_from("<HH", stream, position)
        if kind == 0x0085:
            offset = struct.unpack_from("<I", stream, position + 4)[0]
            struct.pack_into("<I", stream, position + 4, offset + len(filepass))
        position += 4 + length
    with open(path, "wb") as out:
        out.write(compound_file({"Workbook": bytes(stream)}))


def mini_stream_xls(path):
    """A small workbook whose stream lives in the compound file's mini stream."""
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Мини")
    sheet.write(0, 0, "Номер")
    sheet.write(1, 0, 42)
    stream = book.get_biff_data()
    assert len(stream) < 4096
    with open(path, "wb") as out:
        out.write(compound_file({"Workbook": stream}, mini=True))


def wide_xls(path):
    """A few kilobytes whose sheets each declare the full 65536 x 256 grid."""
    book = xlwt.Workbook()
    for i in range(8):
        sheet = book.add_sheet("Лист%d" % (i + 1))
        sheet.write(0, 0, "x")
        sheet.write(65535, 255, 1)
    book.save(path)


def main():
    price_list_xlsx(os.path.join(HERE, "price_list.xlsx"))
    price_list_xls(os.path.join(HERE, "price_list.xls"))
    handmade_xlsx(os.path.join(HERE, "handmade.xlsx"))
    encrypted_xlsx(os.path.join(HERE, "encrypted.xlsx"))
    password_xls(os.path.join(HERE, "password.xls"))
    mini_stream_xls(os.path.join(HERE, "mini_stream.xls"))
    wide_xls(os.path.join(HERE, "wide.xls"))
    os.makedirs(SEEDS, exist_ok=True)
    for name in ("price_list", "handmade"):
        restore_package(os.path.join(HERE, name + ".xlsx"),
                        os.path.join(SEEDS, name + "_stored.xlsx"), zipfile.ZIP_STORED)
    # Plain sheet XML (with shared strings after it) and compound files.
    with open(os.path.join(SEEDS, "handmade_sheet.xml"), "w", encoding="utf-8") as out:
        out.write(HANDMADE_DATA + HANDMADE_STRINGS[HANDMADE_STRINGS.index("<sst"):])
    with open(os.path.join(SEEDS, "offset_sheet.xml"), "w", encoding="utf-8") as out:
        out.write(HANDMADE_OFFSET)
    for name in ("mini_stream.xls", "password.xls"):
        with open(os.path.join(HERE, name), "rb") as source, \
                open(os.path.join(SEEDS, name), "wb") as target:
            target.write(source.read())


if __name__ == "__main__":
    main()
