# shellcheck shell=bash
# The Wine setting for a language file's code page, for the Wine scripts of this folder (sourced
# after scripts/wine-env.sh; language_setting runs inside a wine_session).
#
#   languages_in_run_order FILE...  prints the files one a line, Japanese ones last: once the
#                                   Japanese faces are registered, Wine draws Latin faces otherwise
#   language_setting FILE           sets LANGUAGE_LOCALE (LC_ALL for wine) and LANGUAGE_CHARSET (for
#                                   iconv); for a Japanese file it registers the Japanese faces, once
#                                   a session. Prints a FAIL line and fails when it cannot.

# The code page the first line of a language file names.
language_code_page() {
  sed -n '1s/.*code page \([0-9]*\).*/\1/p' "$1"
}

languages_in_run_order() {
  local f
  for f in "$@"; do [ "$(language_code_page "$f")" = 932 ] || printf '%s\n' "$f"; done
  for f in "$@"; do [ "$(language_code_page "$f")" != 932 ] || printf '%s\n' "$f"; done
}

_language_faces=""
language_setting() {
  local code_page
  code_page=$(language_code_page "$1")
  case $code_page in
    1252) LANGUAGE_LOCALE=C.UTF-8 LANGUAGE_CHARSET=CP1252 ;;
    932)
      LANGUAGE_LOCALE=ja_JP.UTF-8 LANGUAGE_CHARSET=CP932
      locale -a 2>/dev/null | grep -qix 'ja_JP.utf8' ||
        { echo "FAIL: locale ja_JP.UTF-8 missing (scripts/install-deps.sh)"; return 1; }
      [ -n "$_language_faces" ] || wine_japanese_faces ||
        { echo "FAIL: cannot register the Japanese faces"; return 1; }
      _language_faces=1
      ;;
    *) echo "FAIL: $1: no Wine locale known for code page '$code_page'"; return 1 ;;
  esac
}
