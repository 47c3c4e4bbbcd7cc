#!/usr/bin/env bash
# Usage: smoke.sh BATCH_TOOL DATA_DIR VERSION
set -u
tool=$1
data=$(cd "$2" && pwd)
version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
expect_status() { # expected actual what
    [ "$1" -eq "$2" ] || fail "$3: exit status $2, expected $1"
}

# --version names the project version.
out=$("$tool" --version); expect_status 0 $? "--version"
[ "$out" = "sponsorenlauf-batch $version" ] || fail "--version printed '$out'"

# --help exits 0 and names every option.
help=$("$tool" --help); expect_status 0 $? "--help"
for option in --min-lap-seconds --columns --listing --summary --protocol --participants --sponsors --settlement-csv \
    --settlement --certificates --letters --title --date --letter-text-file --zero-letter-text-file --help --version; do
    grep -q -- "$option" <<<"$help" || fail "--help does not name $option"
done

# A small event: both files byte for byte as the window would save them.
"$tool" --columns 2 --listing "$work/listing" --summary "$work/summary" \
    "$data/station1.txt" "$data/station2.txt" 2>"$work/err"
expect_status 0 $? "small event"
cmp "$work/listing" "$data/expected-listing.txt" || fail "listing differs"
cmp "$work/summary" "$data/expected-summary-columns2.txt" || fail "summary differs"
[ -s "$work/err" ] && fail "small event wrote to standard error: $(cat "$work/err")"
ls "$work" | grep -q '^\.' && fail "a temporary file was left behind"

# Standard output carries the same bytes; the summary is the default.
"$tool" --columns=2 "$data/station1.txt" "$data/station2.txt" >"$work/stdout"
expect_status 0 $? "summary to standard output"
cmp "$work/stdout" "$data/expected-summary-columns2.txt" || fail "standard output differs from the summary file"
"$tool" --listing - "$data/station1.txt" "$data/station2.txt" >"$work/stdout"
cmp "$work/stdout" "$data/expected-listing.txt" || fail "listing on standard output differs"

# The protocol, byte for byte as written by hand; the byte-order mark also on standard output.
"$tool" --protocol "$work/protocol" "$data/protocol.txt" 2>"$work/err"
expect_status 0 $? "protocol"
cmp "$work/protocol" "$data/expected-protocol.csv" || fail "protocol differs"
[ -s "$work/err" ] && fail "protocol wrote to standard error: $(cat "$work/err")"
"$tool" --protocol - "$data/protocol.txt" >"$work/stdout"
cmp "$work/stdout" "$data/expected-protocol.csv" || fail "protocol on standard output differs"

# Outputs combine; on standard output they follow each other as listing, summary, protocol.
"$tool" --columns 2 --listing "$work/l1" --summary "$work/s1" --protocol "$work/p1" \
    "$data/station1.txt" "$data/station2.txt"
expect_status 0 $? "three outputs"
cmp "$work/l1" "$data/expected-listing.txt" || fail "listing beside the protocol differs"
cmp "$work/s1" "$data/expected-summary-columns2.txt" || fail "summary beside the protocol differs"
"$tool" --columns 2 --protocol - --summary - --listing - "$data/station1.txt" "$data/station2.txt" >"$work/stdout"
cat "$work/l1" "$work/s1" "$work/p1" | cmp - "$work/stdout" || fail "outputs on standard output in the wrong order"
"$tool" --protocol "$work/p2" "$data/station1.txt" >"$work/stdout"
[ -s "$work/stdout" ] && fail "the summary went to standard output beside --protocol"

# An invalid time text: the listing alone never reads it; the summary and the protocol stop
# with the summary's message and write nothing.
"$tool" --listing "$work/l3" "$data/bad-time.txt" 2>"$work/err"
expect_status 0 $? "listing of an invalid time"
grep -q "^0004 10:00:00_A 24:00:00_A" "$work/l3" || fail "listing of an invalid time: $(cat "$work/l3")"
for args in "--protocol $work/p3" "--summary $work/s3 --listing $work/l3b" ""; do
    # shellcheck disable=SC2086
    "$tool" $args "$data/bad-time.txt" >"$work/stdout" 2>"$work/err"
    expect_status 1 $? "invalid time with '$args'"
    grep -qx "''24:00:00'' ist keine gültige Zeitangabe." "$work/err" || fail "invalid time message: $(cat "$work/err")"
    [ -s "$work/stdout" ] && fail "invalid time with '$args' wrote to standard output"
done
[ -e "$work/p3" ] || [ -e "$work/s3" ] || [ -e "$work/l3b" ] && fail "invalid time left an output file"

# More than a quarter of the passages not counted: the window's warning on standard error when
# the summary is written, exit status 0; the listing and the protocol alone read no counts.
"$tool" --min-lap-seconds 600 --summary "$work/s600" "$data/station1.txt" "$data/station2.txt" 2>"$work/err"
expect_status 0 $? "minimum warning"
[ "$(cat "$work/err")" = "Achtung: Bei 600 s zählen 50 % der Durchgänge nicht. Mindestrundenzeit prüfen (Auswertung → Mindestrundenzeit wählen…)" ] ||
    fail "minimum warning: $(cat "$work/err")"
[ -s "$work/s600" ] || fail "the summary was not written beside the warning"
"$tool" --min-lap-seconds 600 --listing "$work/l600" --protocol "$work/p600" "$data/station1.txt" 2>"$work/err"
[ -s "$work/err" ] && fail "listing and protocol warned: $(cat "$work/err")"

# A list given as a lap file: the message, the line, then what the file seems to be.
"$tool" --summary "$work/s8" "$data/../sponsoring/sponsorenliste.csv" 2>"$work/err"
expect_status 1 $? "list as lap file"
[ "$(cat "$work/err")" = "''Nr;S'' ist kein gültiger Integer-Wert.
  in $data/../sponsoring/sponsorenliste.csv, Zeile 1
Die Datei sieht wie eine Liste mit Spalten aus, nicht wie eine Rundendatei. Listen werden über \"Teilnehmerliste laden…\" und \"Sponsorenliste laden…\" geladen." ] ||
    fail "list as lap file: $(cat "$work/err")"
[ -e "$work/s8" ] && fail "a list as lap file left an output file"

# A bad line: status 1, the message, and no output file at all.
"$tool" --listing "$work/l2" --summary "$work/s2" "$data/station1.txt" "$data/bad-line.txt" 2>"$work/err"
expect_status 1 $? "bad line"
grep -qx "''00x1'' ist kein gültiger Integer-Wert." "$work/err" || fail "bad line message: $(cat "$work/err")"
[ -e "$work/l2" ] || [ -e "$work/s2" ] && fail "bad line left an output file"
grep -qx "  in $data/bad-line.txt, Zeile 2" "$work/err" || fail "bad line position: $(cat "$work/err")"

# A bad time text: the message, then the first record in import order that holds it.
printf '0001   10:00:00   A\r\n0001   10:0500    B\r\n' >"$work/time.txt"
"$tool" "$data/station1.txt" "$work/time.txt" >/dev/null 2>"$work/err"
expect_status 1 $? "bad time"
[ "$(cat "$work/err")" = "''10:0500 '' ist keine gültige Zeitangabe.
  in $work/time.txt, Zeile 2" ] || fail "bad time message: $(cat "$work/err")"

# A missing lap file names the path.
"$tool" --summary "$work/s3" "$data/missing.txt" 2>"$work/err"
expect_status 1 $? "missing lap file"
grep -q "^Datei $data/missing.txt kann nicht geöffnet werden. " "$work/err" || fail "missing file message: $(cat "$work/err")"
[ -e "$work/s3" ] && fail "missing lap file left an output file"

# An output that cannot be written leaves the other output unwritten.
"$tool" --listing "$work/l4" --summary "$work/no/such/folder/s4" "$data/station1.txt" 2>"$work/err"
expect_status 1 $? "unwritable summary"
grep -q "^Datei \"$work/no/such/folder/s4\" kann nicht erstellt werden. " "$work/err" || fail "create message: $(cat "$work/err")"
[ -e "$work/l4" ] && fail "listing written although the summary failed"

# Bad options: status 2 before anything is read or written.
for args in "--columns 0" "--columns 21" "--min-lap-seconds 601" "--min-lap-seconds abc" "--min-lap-seconds" "--bogus" "-x"; do
    # shellcheck disable=SC2086
    "$tool" $args --listing "$work/l5" "$data/station1.txt" 2>"$work/err"
    expect_status 2 $? "option '$args'"
    [ -s "$work/err" ] || fail "option '$args' gave no message"
    [ -e "$work/l5" ] && fail "option '$args' wrote an output"
done
"$tool" 2>/dev/null
expect_status 2 $? "no lap file"

# The settlement of the hand-made event: the three tables byte for byte, the workbook beside
# them, and nothing on standard output.
money="$data/../sponsoring"
mkdir "$work/csv"
"$tool" --participants "$money/teilnehmerliste.csv" --sponsors "$money/sponsorenliste.csv" \
    --settlement-csv "$work/csv" --settlement "$work/abrechnung.xlsx" "$money/laps.txt" >"$work/stdout" 2>"$work/err"
expect_status 0 $? "settlement"
for table in teilnehmer sponsoren klassen; do
    cmp "$work/csv/$table.csv" "$money/expected-$table.csv" || fail "$table.csv differs"
done
[ "$(head -c 2 "$work/abrechnung.xlsx")" = "PK" ] || fail "the workbook is not a zip archive"
[ -s "$work/stdout" ] && fail "settlement wrote the summary to standard output"
# Runner 6 has laps but is not in the Teilnehmerliste; Tante (5) and Nachbar (9) pledge for
# runners without laps. Said on standard error, the exit status stays 0.
list_warnings="Warnung: 1 Startnummer mit Runden fehlt in der Teilnehmerliste: 6
Warnung: 2 Zusagen für Startnummern ohne Runden: 5, 9"
[ "$(cat "$work/err")" = "$list_warnings" ] || fail "settlement warnings: $(cat "$work/err")"

# A wrong list refuses the run with its file and line, even when no settlement is asked for.
printf 'Nr;Sponsor;Betrag je Runde\r\n1;Korn;12,345\r\n' >"$work/bad-sponsors.csv"
printf 'Nr;Name\r\n1;a\r\n1;b\r\n' >"$work/bad-participants.csv"
"$tool" --sponsors "$work/bad-sponsors.csv" --summary "$work/s6" "$money/laps.txt" 2>"$work/err"
expect_status 1 $? "bad sponsor list"
[ "$(cat "$work/err")" = "''12,345'' in Spalte \"Betrag je Runde\" ist kein gültiger Betrag: nach dem Komma stehen höchstens zwei Ziffern.
  in $work/bad-sponsors.csv, Zeile 2" ] || fail "bad sponsor list message: $(cat "$work/err")"
[ -e "$work/s6" ] && fail "bad sponsor list left an output file"
# An address over two lines: the line counts text lines, the spreadsheet shows rows; both are named.
printf 'Nr;Sponsor;Anschrift;Festbetrag\r\n1;Korn;"Weg 1\r\nOrt";1.000,00 \342\202\254\r\n2;Opa;;1.0000\r\n' >"$work/row-sponsors.csv"
"$tool" --sponsors "$work/row-sponsors.csv" --summary "$work/s6" "$money/laps.txt" 2>"$work/err"
expect_status 1 $? "sponsor list with an address over two lines"
[ "$(cat "$work/err")" = "''1.0000'' in Spalte \"Festbetrag\" ist kein gültiger Betrag: ein Punkt trennt nur Tausender, in Gruppen zu drei Ziffern wie in 1.000,00.
  in $work/row-sponsors.csv, Zeile 4 (Zeile 3 der Tabelle)" ] || fail "row of the spreadsheet: $(cat "$work/err")"
# The lap files are checked first, then the Teilnehmerliste, then the Sponsorenliste.
"$tool" --participants "$work/bad-participants.csv" --sponsors "$work/bad-sponsors.csv" --settlement-csv "$work/csv" \
    "$money/laps.txt" 2>"$work/err"
grep -q "^  in $work/bad-participants.csv, Zeile 3$" "$work/err" || fail "participant list not checked first: $(cat "$work/err")"
"$tool" --participants "$work/bad-participants.csv" "$data/bad-line.txt" 2>"$work/err"
grep -q "ist kein gültiger Integer-Wert" "$work/err" || fail "lap file not checked before the lists: $(cat "$work/err")"
# A settlement folder that does not exist is a create error, and nothing is written.
"$tool" --settlement-csv "$work/no-folder" --settlement "$work/a2.xlsx" "$money/laps.txt" 2>"$work/err"
expect_status 1 $? "missing settlement folder"
grep -q "^Datei \"$work/no-folder/teilnehmer.csv\" kann nicht erstellt werden. " "$work/err" || fail "missing folder message: $(cat "$work/err")"
[ -e "$work/a2.xlsx" ] && fail "workbook written although the folder is missing"

# Certificates and sponsor letters of the hand-made event. Seven runners have counted laps; the
# eight sponsors (the Bäckerei twice with one address) each get a one-page letter.
pages() { pdfinfo "$1" 2>/dev/null | sed -n 's/^Pages: *//p'; }
page_text() { pdftotext -f "$2" -l "$2" "$1" - 2>/dev/null | tr -s ' \n' '  '; }
printf '\xef\xbb\xbfBitte überweisen Sie den Betrag.\r\nIhr Förderverein\r\n' >"$work/schluss.txt"
"$tool" --participants "$money/teilnehmerliste.csv" --sponsors "$money/sponsorenliste.csv" \
    --title "Lauf der Goethe-Schule" --date "12. Juni 2026" --letter-text-file "$work/schluss.txt" \
    --certificates "$work/urkunden.pdf" --letters "$work/briefe.pdf" "$money/laps.txt" >"$work/stdout" 2>"$work/err"
expect_status 0 $? "documents"
[ -s "$work/stdout" ] && fail "documents wrote the summary to standard output"
[ "$(cat "$work/err")" = "$list_warnings" ] || fail "documents warnings: $(cat "$work/err")"
[ "$(pages "$work/urkunden.pdf")" = 7 ] || fail "certificates have $(pages "$work/urkunden.pdf") pages, expected 7"
[ "$(pages "$work/briefe.pdf")" = 8 ] || fail "letters have $(pages "$work/briefe.pdf") pages, expected 8"
first=$(page_text "$work/urkunden.pdf" 1)
for text in "Lauf der Goethe-Schule" "Anna Berg" " 8 " "22,00 €" "12. Juni 2026"; do
    grep -qF -- "$text" <<<"$first" || fail "first certificate lacks '$text': $first"
done
grep -qF "Startnummer 6" <<<"$(page_text "$work/urkunden.pdf" 5)" || fail "the fifth certificate is not number 6"
letter=$(page_text "$work/briefe.pdf" 1)
for text in "Bäckerei Korn" "Hauptstr. 1" "12345 Musterstadt" "Anna Berg" "Clara Roth" "7,00 €" \
    "Bitte überweisen Sie den Betrag." "Ihr Förderverein" "12. Juni 2026"; do
    grep -qF -- "$text" <<<"$letter" || fail "first letter lacks '$text': $letter"
done
grep -qF "Oma Berg" <<<"$(page_text "$work/briefe.pdf" 2)" || fail "the second letter is not Oma Berg's"
# The Nachbar's runner ran no lap: 0,00 €, thanks instead of the closing text.
letter=$(page_text "$work/briefe.pdf" 6)
for text in "Nachbar" "0,00 €" "Sie müssen nichts überweisen." "Herzlichen Dank für Ihre Unterstützung!"; do
    grep -qF -- "$text" <<<"$letter" || fail "the letter over 0,00 € lacks '$text': $letter"
done
grep -qF "Bitte überweisen" <<<"$letter" && fail "the letter over 0,00 € asks for a transfer: $letter"
# An own text for such letters, read like the closing text; a missing one stops the run.
printf 'Diesmal nichts zu zahlen.\r\nIhr Förderverein\r\n' >"$work/null.txt"
"$tool" --sponsors "$money/sponsorenliste.csv" --letter-text-file "$work/schluss.txt" \
    --zero-letter-text-file "$work/null.txt" --letters "$work/b5.pdf" "$money/laps.txt" 2>"$work/err"
expect_status 0 $? "own text for letters over 0,00 €"
letter=$(page_text "$work/b5.pdf" 8)
grep -qF "Diesmal nichts zu zahlen. Ihr Förderverein" <<<"$letter" || fail "the Onkel's letter lacks the own text: $letter"
grep -qF "Bitte überweisen" <<<"$letter" && fail "the Onkel's letter asks for a transfer: $letter"
grep -qF "Bitte überweisen Sie den Betrag." <<<"$(page_text "$work/b5.pdf" 1)" || fail "the first letter lost its closing text"
"$tool" --sponsors "$money/sponsorenliste.csv" --zero-letter-text-file "$work/no-such-null.txt" \
    --letters "$work/b6.pdf" "$money/laps.txt" 2>"$work/err"
expect_status 1 $? "missing text for letters over 0,00 €"
grep -q "^Datei $work/no-such-null.txt kann nicht geöffnet werden. " "$work/err" || fail "zero letter text message: $(cat "$work/err")"
[ -e "$work/b6.pdf" ] && fail "a missing text for letters over 0,00 € left an output file"

# Without a Sponsorenliste the certificates show no amount; the defaults fill in title and date.
"$tool" --participants "$money/teilnehmerliste.csv" --certificates "$work/u2.pdf" "$money/laps.txt" 2>"$work/err"
expect_status 0 $? "certificates without sponsors"
first=$(page_text "$work/u2.pdf" 1)
grep -q "€" <<<"$first" && fail "a certificate without Sponsorenliste shows an amount: $first"
grep -qF "Sponsorenlauf" <<<"$first" || fail "the default title is missing: $first"
grep -qF "$(date +%Y)" <<<"$first" || fail "the default date is missing: $first"

# An unreadable closing text, or letters without any pledge, stop the run and write nothing.
"$tool" --sponsors "$money/sponsorenliste.csv" --letter-text-file "$work/no-such-text.txt" \
    --letters "$work/b3.pdf" --summary "$work/s7" "$money/laps.txt" >"$work/stdout" 2>"$work/err"
expect_status 1 $? "unreadable letter text"
grep -q "^Datei $work/no-such-text.txt kann nicht geöffnet werden. " "$work/err" || fail "letter text message: $(cat "$work/err")"
[ -e "$work/b3.pdf" ] || [ -e "$work/s7" ] && fail "an unreadable letter text left an output file"
[ -s "$work/stdout" ] && fail "an unreadable letter text wrote to standard output"
"$tool" --certificates "$work/u4.pdf" --letters "$work/b4.pdf" "$money/laps.txt" 2>"$work/err"
expect_status 1 $? "letters without a Sponsorenliste"
grep -q "^Keine Sponsorenbriefe" "$work/err" || fail "letters without pledges message: $(cat "$work/err")"
[ -e "$work/u4.pdf" ] || [ -e "$work/b4.pdf" ] && fail "letters without pledges left an output file"

if [ "$failures" -gt 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "all batch smoke checks passed"
