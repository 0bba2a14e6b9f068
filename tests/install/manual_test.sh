#!/bin/sh
# A manual page holds no stray control character, formats without a single
# warning through groff and through man, and names every long option that
# its program's --help lists.
#   manual_test.sh PAGE PROGRAM
set -eu
page=$1
program=$2
fail() { echo "$page: $*" >&2; exit 1; }

# A font escape whose backslash an edit lost leaves a control byte that
# groff prints without a warning: the source holds none but the line end.
stray=$(LC_ALL=C grep -n '[[:cntrl:]]' "$page" | head -n 3) || true
[ -z "$stray" ] || fail "holds a control character: $stray"

warnings=$(groff -ww -man -Tutf8 -z "$page" 2>&1) || fail "groff failed: $warnings"
[ -z "$warnings" ] || fail "groff warns: $warnings"
warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || fail "man failed: $warnings"
[ -z "$warnings" ] || fail "man warns: $warnings"

text=$(groff -man -Tutf8 -P-cbou "$page" 2>/dev/null)
options=$("$program" --help | grep -o -- '--[a-z][a-z-]*' | sort -u)
[ -n "$options" ] || fail "$program --help lists no long option"
for option in $options; do
    printf '%s\n' "$text" | grep -q -- "$option" || fail "does not name $option, which $program --help lists"
done
echo "$page: no warnings; names $(echo $options)"
