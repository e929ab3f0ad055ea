#!/bin/sh
# Writes the seed corpora under fuzz/corpus/ from a sample waveform file.
# The seeds are committed; run this again only to remake them.
set -eu
cd "$(dirname "$0")/.."
sample=samples/short-135m.jvd
out=fuzz/corpus

mkdir -p "$out/recordtext" "$out/reply" "$out/jvdfile" "$out/arguments"

# The record text of a real waveform: its 1024 numbers and a few of those
# the instrument sends after them.
head -n 1100 "$sample" > "$out/recordtext/real-record"
# Every separator form and the odd cases: empty number, a value past 255 and
# past 2^32, a carriage return after a number, a foreign character.
printf '12 3\n300 7\n\n65535 4294967301 9\r1\nx2 ' > "$out/recordtext/odd-numbers"

# A read reply framed as the instrument sends it: STX, the numbers each ended
# by a space, ETX.
{ printf '\002'; grep -v '<Title>' "$sample" | sed '/^$/d' | tr '\n' ' '; printf '\003'; } > "$out/reply/real-read"
printf 'CLR OK\r' > "$out/reply/clear-ok"

# Files keep to their first lines: the reader's work is per line, and
# decoding whole records is the record text target's. The head of a real file
# with its title, the same with CR LF line ends, a file without title line,
# and one with two title lines and a title past ASCII.
{ head -n 60 "$sample"; tail -n 2 "$sample"; } > "$out/jvdfile/real-file"
{ head -n 40 "$sample" | sed 's/$/\r/'; printf '\r\n<Title>Feeder 3'; } > "$out/jvdfile/crlf-file"
head -n 30 "$sample" > "$out/jvdfile/no-title"
printf '2\n148\n<Title>first\n7\n\n<Title>Kabel Süd <Title>Ø 4 mm²' > "$out/jvdfile/two-titles"

# Command-line values of jvd: lengths in every accepted form and a few that
# are refused, a cursor pair, a Vp, a Vp error and tolerances.
a="$out/arguments"
printf '100m' > "$a/metres"
printf '328ft' > "$a/feet"
printf ' 133.9 M\t' > "$a/spaced-upper"
printf '420' > "$a/bare"
printf '.5ft' > "$a/leading-point"
printf -- '-5m' > "$a/negative"
printf '1e3m' > "$a/exponent"
printf '133,9m' > "$a/decimal-comma"
printf '8,44' > "$a/cursor-pair"
printf ' -3 , 12.5 ' > "$a/cursor-pair-spaced"
printf '0.62' > "$a/vp"
printf '0.01' > "$a/vp-error"
printf ' +12 ' > "$a/tolerance"
printf '507' > "$a/tolerance-largest"
