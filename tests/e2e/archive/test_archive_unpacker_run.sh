# How the unpacker is run: a stand-in that logs its working directory and arguments, one per
# line, and "extracts" from a fixture directory per archive, keeping the stored letter case.
# Covers the ALTDIZ walk, the !. rule, stale copies in TMPDIR, HIDESTDOUT, an empty EXTRACT,
# a missing unpacker, and names that a shell would take apart.
source "$(dirname "$0")/../lib.sh" "$@"
need_tool zip /usr/bin/unzip

TOOLS=$WORK/tools
FIX=$WORK/fixtures
LOG=$WORK/unpack.log
TMP=$WORK/tmp
mkdir -p "$TOOLS" "$FIX" "$TMP"
cat >"$TOOLS/unpack" <<STANDIN
#!/bin/sh
{ echo "cwd=\$(pwd -P)"; for arg in "\$0" "\$@"; do echo "arg=\$arg"; done; } >>'$LOG'
archive= member=
for arg in "\$@"; do archive=\$member; member=\$arg; done
echo "stand-in: \$member"
[ -n "\${STANDIN_STDERR:-}" ] && echo "stand-in error output" >&2
fix='$FIX'/\${archive##*/}
[ -n "\$member" ] && [ -d "\$fix" ] || exit 0
want=\$(printf '%s' "\$member" | tr a-z A-Z)
for stored in "\$fix"/* "\$fix"/.[!.]*; do
  name=\${stored##*/}
  [ "\$(printf '%s' "\$name" | tr a-z A-Z)" = "\$want" ] && cp "\$stored" .
done
exit 0
STANDIN
chmod +x "$TOOLS/unpack"

# fixture ARCHIVE MEMBER TEXT: the archive holds MEMBER with TEXT; the area gets the archive.
fixture() {
  mkdir -p "$FIX/$1" && printf '%b' "$3" >"$FIX/$1/$2"
  [ -e "$AREA/$1" ] || printf 'archive\n' >"$AREA/$1"
}
log_run() {
  printf 'cwd=%s\narg=%s\n' "$TMP" "$TOOLS/unpack"
  if [ $# -gt 1 ]; then printf 'arg=%s\n' "${@:2}"; fi
}

# One run over several archives, output hidden, TMPDIR configured so that stale copies can be
# planted in it beforehand and its state checked afterwards.
printf 'archive\n' >"$AREA/a.zip"
fixture b.zip file_id.diz 'Lower-case member\n'
fixture c.zip FILE_ID.DIZ 'Stored in upper case\r\nas on DOS\r\n'
fixture d.zip file_id.diz '\n\n\n'
fixture d.zip desc.sdi 'From the second ALTDIZ name\n'
fixture e.zip E.NFO 'From the !.nfo rule\n'
printf 'archive\n' >"$AREA/f.arc"
# The !. rule would make "-g.nfo" of this name, which an unpacker takes for a switch.
fixture -g.zip -G.NFO 'Never asked for\n'
printf 'stale upper\n' >"$TMP/FILE_ID.DIZ"
printf 'stale mixed\n' >"$TMP/File_Id.Diz"
printf 'stale exact\n' >"$TMP/file_id.diz"
write_config <<CFG
TMPDIR=$TMP
SORTFILES=Y
EXCEPTFILE=FILES.BBS
ALTDIZ=desc.sdi,!.nfo
ARCHIVE=ZIP
UNPACKER=$TOOLS/unpack
EXTRACT=-x   -y
ARCHIVE=ARC
UNPACKER=$TOOLS/unpack
CFG
export STANDIN_STDERR=1
run_lomarix
unset STANDIN_STDERR
expect_rc 0
expect_stdout "$BANNER"'-g.zip         
a.zip          
b.zip          Ok
c.zip          Ok
d.zip          Ok
e.zip          Ok
f.arc          

 Files: 7 / dized: 4
'
expect_file_crlf "$AREA/files.bbs" '-g.zip       
a.zip        
b.zip        Lower-case member
c.zip        Stored in upper case
             as on DOS
d.zip        From the second ALTDIZ name
e.zip        From the !.nfo rule
f.arc        
'
{
  for name in file_id.diz desc.sdi; do log_run - -x -y "$AREA/-g.zip" "$name"; done
  for name in file_id.diz desc.sdi a.nfo; do log_run - -x -y "$AREA/a.zip" "$name"; done
  log_run - -x -y "$AREA/b.zip" file_id.diz
  log_run - -x -y "$AREA/c.zip" file_id.diz
  log_run - -x -y "$AREA/d.zip" file_id.diz
  log_run - -x -y "$AREA/d.zip" desc.sdi
  for name in file_id.diz desc.sdi e.nfo; do log_run - -x -y "$AREA/e.zip" "$name"; done
  # Without an EXTRACT value the unpacker gets no arguments at all.
  for name in 1 2 3; do log_run -; done
} >"$WORK/expected.log"
expect_same_file "$WORK/expected.log" "$LOG"
[ -z "$(ls -A "$TMP")" ] || fail "TMPDIR keeps: $(ls -A "$TMP")"

# The extracted file is read under the entry of its own extension: NFO files stop after
# F_SIZE lines, a DIZ without an entry is read whole, past the 25 lines of a default entry.
rm -rf "$AREA" "$LOG" && mkdir -p "$AREA"
fixture k.zip file_id.diz "$(seq -f 'Line %g' 30 | sed 's/$/\\n/' | tr -d '\n')"
fixture m.zip M.NFO 'First nfo line\nSecond nfo line\n'
write_config <<CFG
SORTFILES=Y
EXCEPTFILE=FILES.BBS
ALTDIZ=!.nfo
ARCHIVE=ZIP
UNPACKER=$TOOLS/unpack
EXTRACT=-x
F_EXT=NFO
F_SIZE=1
CFG
run_lomarix
expect_rc 0
expect_file_crlf "$AREA/files.bbs" "$(printf '%-13s' k.zip)$(seq -f 'Line %g' 30 |
  awk 'NR > 1 { printf "             " } { print }')"$'\nm.zip        First nfo line\n'

# HIDESTDOUT N: a free-memory line before each run and the unpacker's own output.
rm -rf "$AREA" "$LOG" && mkdir -p "$AREA"
fixture g.zip desc.sdi 'Second name\n'
write_config <<CFG
HIDESTDOUT=N
EXCEPTFILE=FILES.BBS
ALTDIZ=desc.sdi
ARCHIVE=ZIP
UNPACKER=$TOOLS/unpack
EXTRACT=-x
CFG
run_lomarix
expect_rc 0
grep -Eq '^Free memory: [1-9][0-9]* bytes$' "$WORK/stdout" || fail "no free-memory figure"
awk '/^Free memory:/ && $3 > 4294967295 { bad = 1 } END { exit bad }' "$WORK/stdout" ||
  fail "the free-memory figure exceeds 32 bits"
sed -Ei 's/^(Free memory: )[0-9]+( bytes)$/\1N\2/' "$WORK/stdout"
expect_stdout "$BANNER"'g.zip          
Free memory: N bytes
stand-in: file_id.diz

Free memory: N bytes
stand-in: desc.sdi
Ok

 Files: 1 / dized: 1
'
expect_file_crlf "$AREA/files.bbs" $'g.zip        Second name\n'

# The same with the real unzip, whose own lines are shown.
rm -rf "$AREA" && mkdir -p "$AREA" "$WORK/src"
printf 'Real unzip\n' >"$WORK/src/file_id.diz"
(cd "$WORK/src" && zip -q "$AREA/h.zip" file_id.diz)
write_basic_config HIDESTDOUT=N EXCEPTFILE=FILES.BBS
run_lomarix
expect_rc 0
sed -Ei 's/^(Free memory: )[0-9]+( bytes)$/\1N\2/' "$WORK/stdout"
expect_stdout "$BANNER"'h.zip          
Free memory: N bytes
Archive:  '"$AREA"'/h.zip
 extracting: file_id.diz             
Ok

 Files: 1 / dized: 1
'
expect_file_crlf "$AREA/files.bbs" $'h.zip        Real unzip\n'

# A missing unpacker: " Archiver error" once, no further ALTDIZ names, and the old list's
# description for the entry.
rm -rf "$AREA" && mkdir -p "$AREA"
printf 'archive\n' >"$AREA/i.zip"
printf 'i.zip        Description from the old list\r\n' >"$AREA/files.bbs"
write_config <<CFG
EXCEPTFILE=FILES.BBS,FILES.BAK
ALTDIZ=desc.sdi,!.nfo
ARCHIVE=ZIP
UNPACKER=$TOOLS/missing
EXTRACT=-x
CFG
run_lomarix
expect_rc 0
expect_stdout "$BANNER"'i.zip           Archiver errorOld

 Files: 1 / dized: 1
'
expect_file_crlf "$AREA/files.bbs" $'i.zip        Description from the old list\n'

# Blanks and shell syntax in the start directory and in the archive's name reach the unpacker
# as they are, each path as one argument. (Wildcard characters do not: see
# test_bad_input_patterns.sh.)
ODD=$WORK/"area \$HOME; 'q' \`id\` &"
mkdir -p "$ODD"
ODDZIP="a\$;'\`&.zip"
printf 'archive\n' >"$ODD/$ODDZIP"
mkdir -p "$FIX/$ODDZIP" && printf 'Odd name\n' >"$FIX/$ODDZIP/a\$;'\`&.nfo"
rm -f "$LOG"
write_config <<CFG
TMPDIR=$TMP
EXCEPTFILE=FILES.BBS
ALTDIZ=!.nfo
ARCHIVE=ZIP
UNPACKER=$TOOLS/unpack
EXTRACT=-x
CFG
RUN_DIR=$ODD run_lomarix
expect_rc 0
expect_stdout "$BANNER$(printf '%-15s' "$ODDZIP")"'Ok

 Files: 1 / dized: 1
'
expect_file_crlf "$ODD/files.bbs" "$(printf '%-13s' "$ODDZIP")"$'Odd name\n'
{
  log_run - -x "$ODD/$ODDZIP" file_id.diz
  log_run - -x "$ODD/$ODDZIP" "a\$;'\`&.nfo"
} >"$WORK/expected.log"
expect_same_file "$WORK/expected.log" "$LOG"

# And the real unzip in that directory.
rm -f "$ODD"/*
(cd "$WORK/src" && zip -q "$ODD/b\$;'\`.zip" file_id.diz)
write_basic_config EXCEPTFILE=FILES.BBS
RUN_DIR=$ODD run_lomarix
expect_rc 0
expect_file_crlf "$ODD/files.bbs" "$(printf '%-13s' "b\$;'\`.zip")"$'Real unzip\n'
finish
