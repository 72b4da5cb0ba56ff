#!/usr/bin/env bash
# Signs files in place with an Authenticode signature (osslsigncode): DLLs and Windows
# Installer packages alike.
#   sign.sh FILE...
# Settings come from the environment, so that no password is on a command line:
#   KVT_SIGN_PFX            the PKCS#12 file with the signing certificate, its key and chain
#   KVT_SIGN_PASSWORD_FILE  a file holding the PFX's password, or
#   KVT_SIGN_PASSWORD       the password itself (read from the environment, handed to
#                           osslsigncode on its standard input)
#   KVT_SIGN_TIMESTAMP      optional: an RFC 3161 time-stamp server's URL, contacted once per
#                           file; without it the signature carries no time stamp
# Exit code: 0 when every file is signed, 1 otherwise.
set -euo pipefail

if [ -z "${KVT_SIGN_PFX:-}" ] || [ ! -r "$KVT_SIGN_PFX" ]; then
  echo "sign.sh: KVT_SIGN_PFX names no readable PKCS#12 file" >&2
  exit 1
fi
if [ -n "${KVT_SIGN_PASSWORD_FILE:-}" ]; then
  [ -r "$KVT_SIGN_PASSWORD_FILE" ] || { echo "sign.sh: cannot read $KVT_SIGN_PASSWORD_FILE" >&2; exit 1; }
elif [ -z "${KVT_SIGN_PASSWORD+set}" ]; then
  echo "sign.sh: set KVT_SIGN_PASSWORD_FILE or KVT_SIGN_PASSWORD" >&2
  exit 1
fi

# Signs into a new file, then puts it in the file's place: a failed signing leaves the file
# as it was.
sign_one() {
  local file=$1 signed="$1.signing" timestamp=()
  [ -n "${KVT_SIGN_TIMESTAMP:-}" ] && timestamp=(-ts "$KVT_SIGN_TIMESTAMP")
  rm -f "$signed"
  if [ -n "${KVT_SIGN_PASSWORD_FILE:-}" ]; then
    osslsigncode sign -pkcs12 "$KVT_SIGN_PFX" -readpass "$KVT_SIGN_PASSWORD_FILE" -h sha256 \
      "${timestamp[@]}" -in "$file" -out "$signed" >/dev/null
  else
    printf '%s' "$KVT_SIGN_PASSWORD" | osslsigncode sign -pkcs12 "$KVT_SIGN_PFX" -readpass - \
      -h sha256 "${timestamp[@]}" -in "$file" -out "$signed" >/dev/null
  fi
  mv "$signed" "$file"
}

for file in "$@"; do
  if ! sign_one "$file"; then
    rm -f "$file.signing"
    echo "sign.sh: signing $file failed" >&2
    exit 1
  fi
  echo "signed $file" >&2
done
