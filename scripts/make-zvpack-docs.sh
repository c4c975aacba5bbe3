#!/usr/bin/env bash
# Makes zvpack's man page and bash completion from its own help texts, so that both say what
# `zvpack --help` and `zvpack COMMAND --help` say.
#   make-zvpack-docs.sh ZVPACK OUT_FOLDER   writes OUT_FOLDER/zvpack.1 and OUT_FOLDER/zvpack.bash
set -euo pipefail
zvpack=$1
out=$2
mkdir -p "$out"
commands=$("$zvpack" --help | awk '$1 == "zvpack" && $2 !~ /^-/ { print $2 }' | uniq)
version=$("$zvpack" --version | awk "NR == 1 { print \$2 }")

roff() { # escapes text for roff: backslashes, and a leading dot or quote
  sed -e 's/\\/\\e/g' -e 's/^\([.'"'"']\)/\\\&\1/' -e 's/-/\\-/g'
}

{
  echo ".TH ZVPACK 1 \"\" \"zvpack $version\" \"User Commands\""
  echo ".SH NAME"
  echo "zvpack \\- build, list, verify and extract Zentrovar self-extracting packages and cabinets"
  echo ".SH SYNOPSIS"
  echo ".nf"
  "$zvpack" --help | sed -n '2,$p' | awk '/^  zvpack/' | sed 's/^  //' | roff
  echo ".fi"
  echo ".SH DESCRIPTION"
  echo ".nf"
  "$zvpack" --help | roff
  echo ".fi"
  for c in $commands; do
    echo ".SH \"ZVPACK $(echo "$c" | tr '[:lower:]' '[:upper:]')\""
    echo ".nf"
    "$zvpack" "$c" --help | roff
    echo ".fi"
  done
  echo ".SH \"PROJECT FILES\""
  echo "A project file is an INI file read by \\fBzvpack build PROJECT.ini\\fR. Its [package] section"
  echo "takes every option of build without its leading dashes (\\fBtitle = Hello\\fR, switches as"
  echo "\\fByes\\fR or \\fBno\\fR); its [files] section takes \\fBadd = SOURCE [-> FOLDER]\\fR,"
  echo "\\fBexclude = PATTERN\\fR and \\fBpiece = FILE.cab\\fR. Paths are relative to the file;"
  echo "options on the command line override it. Faults are reported as \\fIfile\\fR:\\fIline\\fR: \\fImessage\\fR."
  echo ".SH ENVIRONMENT"
  echo "SOURCE_DATE_EPOCH, when set, is the latest time stored for a packed file."
  echo ".SH \"EXIT STATUS\""
  echo "0 done; 1 failed (an input could not be read, a check failed, an output could not be written);"
  echo "2 wrong command line or project file."
} >"$out/zvpack.1"

{
  echo "# bash completion for zvpack, made from its help texts"
  echo "_zvpack() {"
  echo "  local cur=\${COMP_WORDS[COMP_CWORD]} prev=\${COMP_WORDS[COMP_CWORD-1]}"
  echo "  if [ \"\$COMP_CWORD\" -eq 1 ]; then"
  echo "    COMPREPLY=(\$(compgen -W \"$(echo $commands) --help --version\" -- \"\$cur\")); return"
  echo "  fi"
  echo "  case \${COMP_WORDS[1]} in"
  for c in $commands; do
    options=$("$zvpack" "$c" --help | grep -oE '(^|[ [|])-{1,2}[a-z][a-z-]*' | sed 's/^[ [|]//' | sort -u | tr '\n' ' ' || true)
    echo "    $c) local options=\"${options}--help\" ;;"
  done
  echo "    *) return ;;"
  echo "  esac"
  echo "  case \$prev in"
  echo "    --compress) COMPREPLY=(\$(compgen -W \"none mszip lzx lzx:21 quantum quantum:21\" -- \"\$cur\")); return ;;"
  echo "    --blob-compress) COMPREPLY=(\$(compgen -W \"szdd none\" -- \"\$cur\")); return ;;"
  echo "    -d) COMPREPLY=(\$(compgen -d -- \"\$cur\")); return ;;"
  echo "  esac"
  echo "  if [[ \$cur == -* ]]; then COMPREPLY=(\$(compgen -W \"\$options\" -- \"\$cur\")); else COMPREPLY=(\$(compgen -f -- \"\$cur\")); fi"
  echo "}"
  echo "complete -o filenames -F _zvpack zvpack"
} >"$out/zvpack.bash"
