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
XLS_SEEDS = os.path.join(HERE, "..", "..", "..", "fuzz", "xls-corpus")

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
    # Below 4096 bytes a stream belongs in the mini stream; zeros after the
    # last EOF keep this one among the regular sectors.
    with open(path, "wb") as out:
        out.write(compound_file({"Workbook": bytes(stream).ljust(4096, b"\0")}))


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


def record(kind, body):
    return struct.pack("<HH", kind, len(body)) + body


def u16_string(text, wide):
    """The characters of a BIFF8 string: UTF-16LE, or one byte each when compressed."""
    return text.encode("utf-16-le") if wide else text.encode("latin-1")


def unicode_string(text, length_format="<H"):
    wide = any(ord(c) > 0xFF for c in text)
    return struct.pack(length_format, len(text)) + bytes([1 if wide else 0]) + u16_string(text, wide)


def cell(row, column):
    return struct.pack("<HHH", row, column, 15)


def rk_integer(value, hundredths=False):
    return (value << 2 & 0xFFFFFFFF) | 2 | (1 if hundredths else 0)


def rk_double(value):
    return struct.unpack("<Q", struct.pack("<d", value))[0] >> 32


def formula(row, column, result):
    """A FORMULA record with the cached result given as its eight bytes; the
    expression is a bare 1 (ptgInt)."""
    return record(0x0006, cell(row, column) + result + struct.pack("<HI", 0, 0) +
                  struct.pack("<H", 3) + b"\x1e\x01\x00")


def special_result(kind, value=0):
    return bytes([kind, 0, value, 0, 0, 0]) + b"\xff\xff"


# The shared strings of biff_records_xls, each as it should read.
BIFF_STRINGS = ["Наименование", "Цена", "Latin text split in two compressed runs",
                "Price цена", "Жирный", "With extension", "", "Конец"]


def biff_sst():
    """The SST and its CONTINUE records, cut so that a compressed string runs on
    compressed, a compressed one goes on in UTF-16, a rich string's runs and a
    UTF-16 string's characters cross a join, and a string starts a record."""
    s = BIFF_STRINGS
    first = struct.pack("<II", len(s), len(s))
    first += unicode_string(s[0]) + unicode_string(s[1])
    first += struct.pack("<HB", len(s[2]), 0) + s[2][:10].encode("latin-1")
    second = b"\x00" + s[2][10:].encode("latin-1")
    second += struct.pack("<HB", len(s[3]), 0) + s[3][:6].encode("latin-1")
    third = b"\x01" + s[3][6:].encode("utf-16-le")
    third += struct.pack("<HBH", len(s[4]), 0x09, 2) + s[4].encode("utf-16-le")
    third += struct.pack("<HH", 0, 1)  # the first run; the second one after the join
    fourth = struct.pack("<HH", 3, 0)
    fourth += struct.pack("<HBI", len(s[5]), 0x04, 6) + s[5].encode("latin-1") + b"extdat"
    fifth = struct.pack("<HB", 0, 0)  # the empty string
    fifth += struct.pack("<HB", len(s[7]), 1) + s[7][:2].encode("utf-16-le")
    sixth = b"\x01" + s[7][2:].encode("utf-16-le")
    return (record(0x00FC, first) + b"".join(record(0x003C, part) for part in
                                             (second, third, fourth, fifth, sixth)))


def biff_prices_sheet():
    r = []
    r.append(record(0x0809, struct.pack("<HHHHII", 0x0600, 0x0010, 0x0DBB, 0x07CC, 0, 0x0206)))
    r.append(record(0x0200, struct.pack("<IIHHH", 0, 30, 0, 20, 0)))  # formatting reaches T30
    for column in range(4):
        r.append(record(0x00FD, cell(0, column) + struct.pack("<I", column)))
    r.append(record(0x0204, cell(1, 0) + unicode_string("Дрель «Бобр»")))
    r.append(record(0x0203, cell(1, 1) + struct.pack("<d", 1299.5)))
    r.append(record(0x027E, cell(1, 2) + struct.pack("<I", rk_integer(42))))
    r.append(record(0x027E, cell(1, 3) + struct.pack("<I", rk_integer(1234, True))))
    r.append(record(0x0203, cell(1, 7) + struct.pack("<d", 42865)))  # a date
    r.append(record(0x00BD, struct.pack("<HH", 2, 0) + b"".join(
        struct.pack("<HI", 15, rk) for rk in
        (rk_integer(1), rk_double(0.5), rk_integer(-7), rk_integer(125, True))) +
        struct.pack("<H", 3)))
    r.append(formula(3, 0, struct.pack("<d", 2599)))
    r.append(formula(3, 1, special_result(0)))
    r.append(record(0x04BC, b"\0" * 8))  # a shared formula between the cell and its text
    r.append(record(0x0207, unicode_string("Итого «опт»")))
    r.append(formula(3, 2, special_result(1, 1)))
    r.append(formula(3, 3, special_result(2, 0x07)))
    r.append(formula(3, 4, special_result(3)))  # an empty text: no value
    r.append(record(0x0205, cell(4, 0) + bytes([0, 0])))
    r.append(record(0x0205, cell(4, 1) + bytes([0x2A, 1])))
    r.append(record(0x00FD, cell(4, 2) + struct.pack("<I", 4)))
    r.append(record(0x00FD, cell(4, 3) + struct.pack("<I", 5)))
    # A long formula text cut by a CONTINUE record: compressed, then UTF-16.
    r.append(formula(5, 0, special_result(0)))
    r.append(record(0x0207, struct.pack("<HB", 12, 0) + b"ABCDEFGH"))
    r.append(record(0x003C, b"\x01" + "ЖЗИК".encode("utf-16-le")))
    r.append(record(0x00FD, cell(6, 0) + struct.pack("<I", 6)))
    r.append(record(0x00FD, cell(6, 1) + struct.pack("<I", 7)))
    # An embedded chart's substream: its records are no cells of the sheet.
    r.append(record(0x0809, struct.pack("<HHHHII", 0x0600, 0x0020, 0x0DBB, 0x07CC, 0, 0x0206)))
    r.append(record(0x0203, cell(99, 99) + struct.pack("<d", 1)))
    r.append(record(0x000A, b""))
    r.append(record(0x0201, cell(29, 19)))  # BLANK: formatting only
    r.append(record(0x00BE, struct.pack("<HH", 20, 0) + struct.pack("<HHH", 15, 15, 15) +
                    struct.pack("<H", 2)))
    r.append(record(0x000A, b""))
    return b"".join(r)


def biff_offset_sheet():
    r = [record(0x0809, struct.pack("<HHHHII", 0x0600, 0x0010, 0x0DBB, 0x07CC, 0, 0x0206)),
         record(0x0204, cell(2, 2) + unicode_string("Номер")),
         record(0x027E, cell(3, 3) + struct.pack("<I", rk_integer(7))),
         record(0x000A, b"")]
    return b"".join(r)


def biff_records_xls(path):
    """A BIFF8 workbook written record by record: the sheet list has a chart
    sheet between the worksheets and the second worksheet's records come first
    in the stream."""
    names = [("Цены", 0), ("Диаграмма", 2), ("Смещённый", 0)]
    bof = record(0x0809, struct.pack("<HHHHII", 0x0600, 0x0005, 0x0DBB, 0x07CC, 0, 0x0206))
    codepage = record(0x0042, struct.pack("<H", 1200))

    def boundsheets(offsets):
        return b"".join(record(0x0085, struct.pack("<IBB", offsets[i], 0, kind) +
                               unicode_string(name, "<B")) for i, (name, kind) in enumerate(names))

    sst = biff_sst()
    eof = record(0x000A, b"")
    globals_size = len(bof + codepage + boundsheets([0, 0, 0]) + sst + eof)
    offset_sheet = biff_offset_sheet()
    chart = record(0x0809, struct.pack("<HHHHII", 0x0600, 0x0020, 0x0DBB, 0x07CC, 0, 0x0206)) + eof
    offsets = [globals_size + len(offset_sheet) + len(chart), globals_size + len(offset_sheet),
               globals_size]
    stream = (bof + codepage + boundsheets(offsets) + sst + eof + offset_sheet + chart +
              biff_prices_sheet())
    # Streams below 4096 bytes belong in the mini stream; zeros after the
    # last EOF keep this one among the regular sectors.
    stream = stream.ljust(4096, b"\0")
    with open(path, "wb") as out:
        out.write(compound_file({"Workbook": stream}))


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
    biff_records_xls(os.path.join(HERE, "biff_records.xls"))
    os.makedirs(SEEDS, exist_ok=True)
    os.makedirs(XLS_SEEDS, exist_ok=True)
    for name in ("price_list", "handmade"):
        restore_package(os.path.join(HERE, name + ".xlsx"),
                        os.path.join(SEEDS, name + "_stored.xlsx"), zipfile.ZIP_STORED)
    # Plain sheet XML (with shared strings after it) and compound files.
    with open(os.path.join(SEEDS, "handmade_sheet.xml"), "w", encoding="utf-8") as out:
        out.write(HANDMADE_DATA + HANDMADE_STRINGS[HANDMADE_STRINGS.index("<sst"):])
    with open(os.path.join(SEEDS, "offset_sheet.xml"), "w", encoding="utf-8") as out:
        out.write(HANDMADE_OFFSET)
    for name in ("mini_stream.xls", "password.xls", "price_list.xls", "wide.xls", "biff_records.xls"):
        with open(os.path.join(HERE, name), "rb") as source, \
                open(os.path.join(XLS_SEEDS, name), "wb") as target:
            target.write(source.read())


if __name__ == "__main__":
    main()
