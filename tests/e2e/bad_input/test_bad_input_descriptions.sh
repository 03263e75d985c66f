# Description sources that strangers upload: random bytes with NUL bytes, a 1 MiB line and
# 100,000 lines, as a description file of an F_EXT type and inside a zip. The run must end
# normally with a list that its own readers can read back, and a second run that finds no
# new description must keep every old one.
source "$(dirname "$0")/../lib.sh" "$@"
need_tool zip perl

# The list as its readers see it: CR LF only as line ends, no NUL and no Ctrl-Z (which would
# end the list for the text-mode readers), and the entry lines naming exactly the files.
expect_sound_list() {
  local list=$1 names=$2 problem
  problem=$(perl -e '
    local $/; my $t = <STDIN>;
    print "NUL byte\n" if $t =~ /\0/;
    print "Ctrl-Z\n" if $t =~ /\x1a/;
    print "CR without LF\n" if $t =~ /\r(?!\n)/;
    print "LF without CR\n" if $t =~ /(?<!\r)\n/;
    print "no final line end\n" if length($t) && $t !~ /\r\n\z/;
    my @names = map { /^([\x21-\xff]+)/ ? $1 : () } split /\r\n/, $t;
    print "entries: @names\n" if "@names" ne $ARGV[0];' "$names" <"$list")
  [ -z "$problem" ] || fail "$list is not sound: $problem"
}

mkdir -p "$WORK/src"
make_zip() { # archive member-file
  (cd "$WORK/src" && rm -f "$1" && cp "$2" file_id.diz && zip -q -X "$1" file_id.diz && rm file_id.diz)
}
# A first line of text, so that a NUL or Ctrl-Z early in the bytes still leaves a description.
{ printf 'Random upload\r\n' && random_bytes 7 4096; } >"$WORK/src/random"
{ printf 'Random upload\r\n' && random_bytes 11 8192; } >"$WORK/src/random2"
head -c 1048576 /dev/zero | tr '\0' 'x' >"$WORK/src/long"
printf '\n' >>"$WORK/src/long"
seq -f 'line %g of a long description' 1 100000 >"$WORK/src/many"
printf 'no description here\n' >"$WORK/src/plain"
(cd "$WORK/src" && zip -q -X NODIZ.ZIP plain)

# source file | how it reaches the area | F_SIZE (none: the default). DIZ: an F_EXT type in
# the area; ZIP: file_id.diz in a zip, read under that type; RAW: the same without an F_EXT
# type, so that nothing but the description buffer bounds the reading.
cases=(
  "random|DIZ|"
  "random2|ZIP|"
  "random2|RAW|"
  "long|DIZ|"
  "long|ZIP|"
  "long|RAW|"
  "many|DIZ|"
  "many|DIZ|255"
  "many|ZIP|"
  "many|RAW|"
)
for row in "${cases[@]}"; do
  IFS='|' read -r source kind f_size <<<"$row"
  rm -rf "$AREA" && mkdir -p "$AREA"
  cp "$WORK/src/plain" "$AREA/PLAIN.TXT"
  if [ "$kind" = DIZ ]; then
    cp "$WORK/src/$source" "$AREA/UPLOAD.DIZ"
    names="PLAIN.TXT UPLOAD.DIZ"
  else
    make_zip UPLOAD.ZIP "$WORK/src/$source"
    cp "$WORK/src/UPLOAD.ZIP" "$AREA/"
    names="PLAIN.TXT UPLOAD.ZIP"
  fi
  extra=()
  [ -n "$f_size" ] && extra=("F_SIZE=$f_size")
  [ "$kind" = RAW ] || extra=('F_EXT=DIZ' "${extra[@]}")
  write_basic_config 'EXCEPTFILE=FILES.*' 'SORTFILES=Y' 'CREATEBAKDESC=Y' "${extra[@]}"
  run_lomarix
  expect_rc 0
  expect_sound_list "$AREA/files.bbs" "$names"
  grep -q "Files: 2 / dized: 1" "$WORK/stdout" || fail "$row: not one description: $(tail -1 "$WORK/stdout")"
  # Every description stays within the 16384-byte description buffer.
  size=$(stat -c %s "$AREA/files.bbs")
  [ "$size" -lt 40000 ] || fail "$row: the list holds $size bytes"
  cp "$AREA/files.bbs" "$WORK/first.bbs"

  # The archive loses its description: the old one comes back from the backup unchanged.
  if [ "$kind" != DIZ ]; then
    cp "$WORK/src/NODIZ.ZIP" "$AREA/UPLOAD.ZIP"
    run_lomarix
    expect_rc 0
    expect_same_file "$WORK/first.bbs" "$AREA/files.bak"
    expect_sound_list "$AREA/files.bbs" "$names"
    grep -q "Old" "$WORK/stdout" || fail "$row: the old description was not taken"
    # A second look at the list it wrote itself changes nothing any more.
    cp "$AREA/files.bbs" "$WORK/second.bbs"
    run_lomarix
    expect_rc 0
    expect_same_file "$WORK/second.bbs" "$AREA/files.bbs"
  fi
done

finish
