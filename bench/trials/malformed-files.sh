#!/usr/bin/env bash
# Makes the malformed files of the fault trials and reads each with kxread, printing the
# time and peak memory (target: under 500 MB and 10 s each).
# Usage: bench/trials/malformed-files.sh [BIN_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
BIN=$(cd "${1:-build/debug/bin}" && pwd)
DIR=$(mktemp -d /tmp/kx-malformed.XXXXXX)
python3 - "$DIR" <<'PY'
import sys, zipfile, os
d = sys.argv[1]
def part(z, name, text): z.writestr(name, text)
with zipfile.ZipFile(os.path.join(d, 'shared-strings.xlsx'), 'w', zipfile.ZIP_DEFLATED) as z:
    part(z, '[Content_Types].xml', '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/></Types>')
    part(z, '_rels/.rels', '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>')
    part(z, 'xl/workbook.xml', '<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>')
    part(z, 'xl/_rels/workbook.xml.rels', '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/></Relationships>')
    part(z, 'xl/sharedStrings.xml', '<?xml version="1.0"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>' + 'x' * 20000 + '</t></si></sst>')
    row = ''.join('<c t="s"><v>0</v></c>' for _ in range(100))
    part(z, 'xl/worksheets/sheet1.xml', '<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>' + ''.join('<row r="%d">%s</row>' % (r, row) for r in range(1, 2001)) + '</sheetData></worksheet>')
with open(os.path.join(d, 'many-attributes.xml'), 'w') as f:
    f.write('<r><e ' + ' '.join('a%d="1"' % i for i in range(40000)) + '/></r>')
with open(os.path.join(d, 'huge-cell.csv'), 'w') as f:
    f.write('a;' + 'x' * (60 << 20) + '\n')
with open(os.path.join(d, 'wrong-bom.csv'), 'wb') as f:
    f.write(b'\xef\xbb\xbf' + 'Иванов;Пётр\r\n'.encode('cp1251'))
PY
for f in "$DIR"/*; do
  /usr/bin/time -f "$(basename "$f"): %e s, %M KB peak, exit %x" "$BIN/kxread" "$f" >/dev/null 2>"$DIR/err" || true
  grep -v XDG "$DIR/err" | tail -3 | sed 's/^/  /'
done
rm -rf "$DIR"
