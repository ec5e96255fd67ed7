#!/usr/bin/env bash
# Compiles Calendar.hhp in the current folder with chmcmd so that the same sources give the same
# bytes. chmcmd writes the time of day twice (the file header's time stamp, big-endian, and entry
# 10 of #SYSTEM, little-endian, both in milliseconds) and writes memory it has not cleared, whose
# contents follow the address-space layout: it runs without layout randomisation, and both times
# are set to SOURCE_DATE_EPOCH's time of day (midnight when it is not set).
#   compile_chm.sh <chmcmd>
set -euo pipefail
chmcmd=$1
if setarch -R true 2>/dev/null; then
    setarch -R "$chmcmd" --verbosity 1 Calendar.hhp
else
    "$chmcmd" --verbosity 1 Calendar.hhp
fi
ms=$(( (${SOURCE_DATE_EPOCH:-0} % 86400) * 1000 ))
# The header: "ITSF", version, header length, 1, then the time stamp at offset 16. #SYSTEM
# begins with its version (3) and entry 10: code 10, length 4, the time.
MS=$ms perl -0777 -i -pe '
    substr($_, 16, 4) = pack("N", $ENV{MS});
    my @at;
    push @at, $-[0] while /\x03\x00\x00\x00\x0a\x00\x04\x00/g;
    die "compile_chm.sh: entry 10 of #SYSTEM not found once\n" unless @at == 1;
    substr($_, $at[0] + 8, 4) = pack("V", $ENV{MS});
' Calendar.chm
