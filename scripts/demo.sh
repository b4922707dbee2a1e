#!/usr/bin/env bash
# Installs what is missing, builds, and makes one real processing run in demo/:
# a demo supplier's Windows-1251 feed is served on 127.0.0.1 for the run.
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

python3 - "$demo/Data.db3" "http://127.0.0.1:$port/demo-cp1251.xml" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("INSERT INTO supplier (name, link, type, utf, margin) VALUES (?, ?, 'xml', 0, ?)",
           ("Демо-поставщик", sys.argv[2], "1000000:1.2;1000:1.5;"))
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
