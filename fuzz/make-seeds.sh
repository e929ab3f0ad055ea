#!/bin/sh
# Writes the seed corpora under fuzz/corpus/ from the sample waveform files
# and from traces the trace shapes draw (built with clang in build-fuzz/, as
# fuzz/run.sh builds the targets). The seeds are committed; run this again
# only to remake them.
set -eu
cd "$(dirname "$0")/.."
sample=samples/short-135m.jvd
out=fuzz/corpus

mkdir -p "$out/recordtext" "$out/reply" "$out/jvdfile" "$out/arguments" \
         "$out/reflections" "$out/comparison" "$out/indexpage"

# Bytes of whole numbers from 0 to 255, and of numbers from 0 to 65535 in two
# bytes, the high one first.
bytes() { LC_ALL=C awk 'BEGIN { for (i = 1; i < ARGC; ++i) printf "%c", ARGV[i] + 0 }' "$@"; }
words() { for w in "$@"; do bytes $((w / 256)) $((w % 256)); done; }
# The record's numbers from line $2 to line $3 of a waveform file, a byte each.
record_bytes() { sed -n "$2,$3p" "$1" | LC_ALL=C awk '{ printf "%c", $1 + 0 }'; }
# Changed samples for the comparison that move the samples $2 to $3 of a
# waveform file on by $4: each a position and a value, two bytes each.
moved() {
    sed -n '8,1023p' "$1" | LC_ALL=C awk -v from="$2" -v to="$3" -v by="$4" '
        NR % 2 == 1 { high = $1; next }
        { k = NR / 2 - 1; at = k + by
          if (k >= from && k <= to) printf "%c%c%c%c", int(at / 256), at % 256, high + 0, $1 + 0 }'
}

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

# Traces: the 508 samples of each sample file (the record's numbers after its
# 7 header bytes) and of a few scenes the trace shapes draw (traceseeds.cpp).
traces=$(mktemp -d)
trap 'rm -rf "$traces"' EXIT
for file in samples/*.jvd; do
    record_bytes "$file" 8 1023 > "$traces/$(basename "$file" .jvd)"
done
cmake -S fuzz -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-fuzz --target traceseeds >/dev/null
build-fuzz/traceseeds "$traces"

# The reflection finder: a stored Vp, a Vp error, the trace. Each sample file
# with its own stored Vp; the drawn scenes at Vp 0.66 known to 0.04; a flat
# trace and one cut short after 20 samples, both carried on to 508.
for file in samples/*.jvd; do
    name=$(basename "$file" .jvd)
    { record_bytes "$file" 1 2; bytes 0; cat "$traces/$name"; } > "$out/reflections/$name"
done
for name in echo spikes weak close-pair clipped realistic-3 realistic-17; do
    { words 660; bytes 10; cat "$traces/$name"; } > "$out/reflections/$name"
done
{ words 660; bytes 0; words 30000; } > "$out/reflections/flat"
{ words 670; bytes 0; head -c 40 "$traces/open-420m"; } > "$out/reflections/cut-short"

# The comparison: a tolerance (even: the default; odd: half of it), a stored
# Vp, a Vp error, a shift, the baseline's samples, then changed samples (a
# position and a value). A trace with itself; moved along by 3 samples; with
# its reflection moved on by 8 samples; with a new dip at sample 300; with its
# reflection taken away; an echo scene and a weak reflection against
# themselves with a sample changed.
{ bytes 0; words 670; bytes 0 0; cat "$traces/open-420m"; } > "$out/comparison/self-open"
{ bytes 0; words 690; bytes 0 0; cat "$traces/resistive-880m"; } > "$out/comparison/self-resistive"
{ bytes 5; words 670; bytes 10 3; cat "$traces/open-420m"; } > "$out/comparison/shifted"
{ bytes 0; words 670; bytes 0 0; cat "$traces/open-420m"; moved samples/open-420m.jvd 100 140 8; } \
    > "$out/comparison/moved"
{ bytes 9; words 670; bytes 0 0; cat "$traces/open-420m"
  words 300 27000 301 22000 302 21000 303 24000 304 27500; } > "$out/comparison/new-dip"
{ bytes 0; words 620; bytes 0 0; cat "$traces/short-135m"
  words 44 29900 45 29950 46 30000 47 29900 48 29950 49 30000 50 29900; } > "$out/comparison/gone"
{ bytes 0; words 660; bytes 10 0; cat "$traces/echo"; words 200 31000; } > "$out/comparison/echo"
{ bytes 3; words 660; bytes 10 255; cat "$traces/weak"; words 90 30000; } > "$out/comparison/weak"

# The archive page: flags, cursors, a Vp, an onset, a time and its offset
# from UTC, a short trace, then the texts apart at each 0xFF byte (0xFE at a
# text's start: UTF-16 follows). A plain row; three rows against a baseline
# folder with texts that would break out of their place unescaped, controls
# and noncharacters, and a lone surrogate; a folder without files.
header() { bytes "$@" 8 0 112 2 158 104 106 39 231 64 4 32; head -c 64 "$traces/open-420m"; }
{ header 1 40 0 0
  printf '/archive\377jvd 5.0.0\377nv001.jvd\377nv001.jvd\377Feeder 3 open at 420 m\377Open\377'
  printf '418.1 m \302\261 4.0 m\3771371.7 ft \302\261 13.2 ft\377418.1 m \302\261 4.0 m\377'
  printf '1371.7 ft \302\261 13.2 ft\377sample 112, up, size 0.74'; } > "$out/indexpage/one-row"
{ header 39 188 37 18
  printf '<script>alert(1)</script>\377"><img src=x onerror=alert(2)>\377'
  printf "'><svg onload=alert(3)>\377</title><b>x</b>\377&amp; &lt; &#60; &copy \377"
  printf '../up/pump house#1?.jvd\377javascript:alert(1).jvd\377100%%.jvd\377</script><!-- x -->\377'
  printf 'a\tb\nc\rd\001e\033f\177g\302\205h\357\277\276i\357\267\220\377Kabel S\303\274d \303\230 4 mm\302\262\377'
  printf '\376\075\330\101\000\000\334\102\000\377'; } > "$out/indexpage/hostile-texts"
{ header 0 0 0 0; printf '/empty\377jvd 5.0.0'; } > "$out/indexpage/no-files"
