# OLDLISTFIRST=Y: a file that the previous list (or descript.ion) describes keeps that
# description, its archive or description file unread, by the list and by its workers alike;
# only files without an old description are read. A sysop's edit survives run after run.
source "$(dirname "$0")/../lib.sh" "$@"
need_tool zip /usr/bin/unzip

LOG=$WORK/unzip.log
cat >"$WORK/unzip" <<STANDIN
#!/bin/sh
for arg in "\$@"; do case \$arg in *.ZIP) echo "\${arg##*/}" >>'$LOG' ;; esac; done
exec /usr/bin/unzip "\$@"
STANDIN
chmod +x "$WORK/unzip"

mkdir -p "$WORK/src"
for name in GAME NEW BLANK; do
  printf 'From the archive of %s\r\n' "$name" >"$WORK/src/file_id.diz"
  (cd "$WORK/src" && zip -q "$WORK/$name.ZIP" file_id.diz)
done
printf 'From the notes file\r\n' >"$WORK/NOTES.TXT"

config() {
  write_config <<CFG
EXCEPTFILE=FILES.*,DESCRIPT.ION,.LOMARIX.RPT
SORTFILES=Y
REPORTFILE=.lomarix.rpt
BUILTINREAD=N
WORKERS=$2
$1
ARCHIVE=ZIP
UNPACKER=$WORK/unzip
EXTRACT=-o -j -C -LL
F_EXT=TXT
CFG
}
# The sysop's list: edits for GAME.ZIP and NOTES.TXT, an entry without words for BLANK.ZIP.
OLD=$'BLANK.ZIP\r\nGAME.ZIP     The sysop\'s own words\r\n             on two lines\r\nNOTES.TXT    Edited notes\r\n'
fresh_area() {
  rm -rf "$AREA" && mkdir -p "$AREA" && cp "$WORK"/*.ZIP "$WORK/NOTES.TXT" "$AREA/"
  : >"$LOG"
}

# key | workers | list | archives the unpacker opened
while IFS='|' read -r key workers list opened; do
  SCENARIO="'$key' with $workers workers"
  fresh_area
  printf '%s' "$OLD" >"$AREA/files.bbs"
  config "$key" "$workers"
  for pass in 1 2 3; do
    run_lomarix
    expect_rc 0
    expect_file_crlf "$AREA/files.bbs" "${list//\\n/$'\n'}"
    if [ "$pass" = 1 ]; then
      [ "$(sort "$LOG" | tr '\n' ' ')" = "$opened" ] || fail "opened: $(sort "$LOG" | tr '\n' ' ')"
    fi
  done
done <<'EOT'
OLDLISTFIRST=Y|1|BLANK.ZIP    From the archive of BLANK\nGAME.ZIP     The sysop's own words\n             on two lines\nNEW.ZIP      From the archive of NEW\nNOTES.TXT    Edited notes\n|BLANK.ZIP NEW.ZIP 
OLDLISTFIRST=Y|4|BLANK.ZIP    From the archive of BLANK\nGAME.ZIP     The sysop's own words\n             on two lines\nNEW.ZIP      From the archive of NEW\nNOTES.TXT    Edited notes\n|BLANK.ZIP NEW.ZIP 
OLDLISTFIRST=N|4|BLANK.ZIP    From the archive of BLANK\nGAME.ZIP     From the archive of GAME\nNEW.ZIP      From the archive of NEW\nNOTES.TXT    From the notes file\n|BLANK.ZIP GAME.ZIP NEW.ZIP 
|1|BLANK.ZIP    From the archive of BLANK\nGAME.ZIP     From the archive of GAME\nNEW.ZIP      From the archive of NEW\nNOTES.TXT    From the notes file\n|BLANK.ZIP GAME.ZIP NEW.ZIP 
EOT
unset SCENARIO

# The console and the report of the first run with the key.
fresh_area
printf '%s' "$OLD" >"$AREA/files.bbs"
config OLDLISTFIRST=Y 1
run_lomarix
expect_stdout "${BANNER}BLANK.ZIP      Ok"$'\n'"GAME.ZIP       Old"$'\n'"NEW.ZIP        Ok"$'\n'"NOTES.TXT      Old"$'\n\n Files: 4 / dized: 4\n'
grep '^file ' "$AREA/.lomarix.rpt" >"$WORK/files.rpt"
expect_file "$WORK/files.rpt" $'file BLANK.ZIP archive file_id.diz\nfile GAME.ZIP old-list\nfile NEW.ZIP archive file_id.diz\nfile NOTES.TXT old-list\n'

# A descript.ion is an old list too.
fresh_area
printf '"GAME.ZIP" Described in descript.ion\r\n' >"$AREA/DESCRIPT.ION"
run_lomarix
expect_rc 0
expect_file_crlf "$AREA/files.bbs" $'BLANK.ZIP    From the archive of BLANK\nGAME.ZIP     Described in descript.ion\nNEW.ZIP      From the archive of NEW\nNOTES.TXT    From the notes file\n'
[ "$(sort "$LOG" | tr '\n' ' ')" = "BLANK.ZIP NEW.ZIP " ] || fail "opened: $(sort "$LOG" | tr '\n' ' ')"

# Only its words.
config OLDLISTFIRST=yes 1
run_lomarix
expect_rc 1
expect_stdout "${BANNER}Error in lomarix.cfg:"$'\nOLDLISTFIRST=yes\n'"in $BIN/lomarix.cfg, line 6"$'\n'
finish
