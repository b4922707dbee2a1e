#!/usr/bin/env bash
# Installs what is missing, builds, and makes one real processing run in demo/:
# a demo supplier's Windows-1251 feed is served on 127.0.0.1 for the run, and a
# second supplier's price list is read from a workbook.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
BUILD_TARGET=tarnwell "$root/scripts/build.sh" "$root/build"

demo="$root/demo"
rm -rf "$demo"
"$root/build/src/tarnwell" --init "$demo"

# The feed server lives only for the run.
portfile=$(mktemp)
rm -f "$portfile"
python3 "$root/tests/servers/http_server.py" --root "$root/tests/data/feeds" --port-file "$portfile" \
  >/dev/null 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true; rm -f "$portfile"' EXIT
for _ in $(seq 100); do [ -s "$portfile" ] && break; sleep 0.1; done
port=$(tr -d "[:space:]" < "$portfile")

python3 - "$demo/Data.db3" "http://127.0.0.1:$port/demo-cp1251.xml" \
  "$root/tests/data/workbooks/demo-price-list.xlsx" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("INSERT INTO supplier (name, link, type, utf, margin) VALUES (?, ?, 'xml', 0, ?)",
           ("Демо-поставщик", sys.argv[2], "1000000:1.2;1000:1.5;"))
# Groups on sheet 1, products on sheet 2, both from row 2 under their headers;
# one parameter as name, unit, value in columns 9 to 11.
excel = db.execute("INSERT INTO supplier (name, link, type, utf, margin) VALUES (?, ?, 'excel', 0, ?)",
                   ("Демо-прайс Excel", sys.argv[3], "1000000:1.15;1000:1.4;")).lastrowid
db.execute("""INSERT INTO supplier_excel_settings (supplier_id, page_category, pc_row_first,
    pc_col_category_id, pc_col_parent_category_id, pc_col_category_name, page_product,
    pp_row_first, pp_col_supplier_product_id, pp_col_supplier_category_id,
    pp_col_product_vendor_code, pp_col_product_name, pp_col_product_description,
    pp_col_product_price, pp_col_product_currency, pp_col_product_vendor, pp_col_product_qnt,
    pp_col_product_group, pp_col_product_image, pp_parameter_col_first, pp_parameter_col_last,
    pp_parameter_step, pp_parameter_name, pp_parameter_value)
    VALUES (?, 1, 2, 1, 2, 3, 2, 2, 1, 2, 0, 3, 0, 4, 5, 6, 7, 0, 8, 9, 9, 3, 0, 2)""", (excel,))
db.commit()
PY
printf '[SHOP]\r\nName=Демо-магазин\r\nURL=https://shop.example.com/\r\n' > "$demo/tarnwell.ini"

status=0
"$root/build/src/tarnwell" --run --folder "$demo" || status=$?

catalogue="$demo/YML_for_import.xml"
if [ -f "$catalogue" ]; then
  echo
  echo "Каталог: $catalogue"
  echo "Категорий: $(grep -c '<category id=' "$catalogue" || true)"
  echo "Товаров: $(grep -c '<offer ' "$catalogue" || true)"
fi
echo "Журнал: $demo/log.txt, сообщения: $demo/msg.txt"
exit "$status"
