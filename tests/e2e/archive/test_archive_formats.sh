# The shipped configuration with the real unpackers: one archive per format, made by the real
# packers, with its description file stored in lower, upper or mixed case, in a subdirectory
# or not at all.
source "$(dirname "$0")/../lib.sh" "$@"
need_tool zip arj 7z jlha python3 /usr/bin/unzip /usr/bin/7z /usr/bin/lhasa /usr/bin/unar

CORPUS=$SOURCE_DIR/tests/data/corpus/diz
SRC=$WORK/src
mkdir -p "$SRC/sub"
printf 'not a description\n' >"$SRC/readme.txt"

# Copies a corpus file into the source directory under the member name it gets.
member() { rm -f "$SRC"/*.diz "$SRC"/*.DIZ "$SRC"/*.Diz && cp "$CORPUS/$1" "$SRC/$2"; }

cd "$SRC" || exit 1
member 019_dfandrich_fvcbm.diz file_id.diz && zip -q "$AREA/a.zip" file_id.diz readme.txt
member 020_ogamespec_SuperHackerDocs.diz FILE_ID.DIZ && zip -q "$AREA/b.zip" readme.txt FILE_ID.DIZ
member 021_ogamespec_SuperHackerDocs.diz FILE_ID.DIZ && arj a "$AREA/c.arj" FILE_ID.DIZ readme.txt >/dev/null
member 022_sprymak_dn.diz File_Id.Diz && 7z a -bd "$AREA/d.7z" File_Id.Diz readme.txt >/dev/null
member 023_sprymak_dn.diz FILE_ID.DIZ && jlha a "$AREA/e.lzh" FILE_ID.DIZ readme.txt >/dev/null
member 021_ogamespec_SuperHackerDocs.diz file_id.diz && jlha a "$AREA/f.lha" file_id.diz readme.txt >/dev/null
member 020_ogamespec_SuperHackerDocs.diz file_id.diz && make_rar "$AREA/g.rar" readme.txt "$SRC/file_id.diz"
zip -q "$AREA/h.zip" readme.txt
member 019_dfandrich_fvcbm.diz file_id.diz && mv file_id.diz sub/ && zip -q "$AREA/i.zip" sub/file_id.diz readme.txt
7z a -bd "$AREA/j.7z" sub/file_id.diz readme.txt >/dev/null
cd "$WORK" || exit 1

# The entry for a name whose description is the corpus file: name in 13 columns, continuation
# lines after 13 blanks, CR and a missing last line end as the list writes them.
entry() {
  printf '%-13s' "$1"
  sed 's/\r$//' "$CORPUS/$2" | awk 'NR > 1 { printf "             " } { print }'
}
{
  entry a.zip 019_dfandrich_fvcbm.diz
  entry b.zip 020_ogamespec_SuperHackerDocs.diz
  entry c.arj 021_ogamespec_SuperHackerDocs.diz
  entry d.7z 022_sprymak_dn.diz
  entry e.lzh 023_sprymak_dn.diz
  entry f.lha 021_ogamespec_SuperHackerDocs.diz
  entry g.rar 020_ogamespec_SuperHackerDocs.diz
  printf '%-13s\n' h.zip i.zip j.7z
} >"$WORK/expected.list"

sed 's/^SORTFILES=N/SORTFILES=Y/' "$SOURCE_DIR/lomarix.cfg" | write_config
run_lomarix
expect_rc 0
expect_stdout "$BANNER"'a.zip          Ok
b.zip          Ok
c.arj          Ok
d.7z           Ok
e.lzh          Ok
f.lha          Ok
g.rar          Ok
h.zip          
i.zip          
j.7z           

 Files: 10 / dized: 7
'
expect_file_crlf "$AREA/files.bbs" "$(cat "$WORK/expected.list")"$'\n'

# A second run over the same area: every unpacker overwrites what the one before left, and
# the old list is not needed for any archive.
run_lomarix
expect_rc 0
expect_file_crlf "$AREA/files.bbs" "$(cat "$WORK/expected.list")"$'\n'

# Descriptions with art, tabs, trailing blanks and code page bytes arrive unchanged: each
# archive's entry equals the entry of the same file read in place as a description file.
rm -rf "$AREA" && mkdir -p "$AREA"
cd "$SRC" || exit 1
for pick in 001_sceners_fireburner-106-tmg 009_sceners_team-rif-asm-snippets \
  013_DRPanther_MysticBBS-MultiTool 015_KhalRus_Far_Filler; do
  n=${pick%%_*}
  member "$pick.diz" FILE_ID.DIZ
  cp FILE_ID.DIZ "$AREA/p$n.diz"
  zip -q "$AREA/p$n.zip" FILE_ID.DIZ
  arj a "$AREA/p$n.arj" FILE_ID.DIZ >/dev/null
  7z a -bd "$AREA/p$n.7z" FILE_ID.DIZ >/dev/null
  jlha a "$AREA/p$n.lzh" FILE_ID.DIZ >/dev/null
  mv FILE_ID.DIZ file_id.diz && make_rar "$AREA/p$n.rar" "$SRC/file_id.diz"
done
cd "$WORK" || exit 1
{
  sed 's/^SORTFILES=N/SORTFILES=Y/' "$SOURCE_DIR/lomarix.cfg"
  printf 'F_EXT=DIZ\nF_SIZE=255\n'
} | write_config
run_lomarix
expect_rc 0
[ "$(grep -c 'Ok$' "$WORK/stdout")" = 24 ] || fail "not every file got its description"
# Split the list into one file per entry, named after it, without the name column.
mkdir -p "$WORK/entries"
awk -v dir="$WORK/entries" '/^[^ ]/ { out = dir "/" substr($0, 1, index($0, " ") - 1) }
  { print substr($0, 14) > out }' "$AREA/files.bbs"
for diz in "$WORK"/entries/*.diz; do
  for ext in zip arj 7z lzh rar; do
    expect_same_file "$diz" "${diz%.diz}.$ext"
  done
done
finish
