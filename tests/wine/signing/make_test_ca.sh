#!/usr/bin/env bash
# A throw-away root certificate and a code-signing certificate it issued, for the signing
# test: writes into DIRECTORY root.pem, signer.pem (the code-signing certificate),
# signer.pfx (its key, the certificate and the root, PKCS#12) and password.txt (the PFX's
# password); the private keys exist only inside the PFX. Nothing outside DIRECTORY is read
# or written; the keys are new on every call, valid for two days.
#   make_test_ca.sh DIRECTORY
set -euo pipefail
dir=$1
rm -rf "$dir"
mkdir -p "$dir"
cd "$dir"
head -c 18 /dev/urandom | base64 > password.txt
openssl req -x509 -newkey rsa:2048 -nodes -keyout root.key -out root.pem -days 2 -sha256 \
  -subj '/CN=KvNewTavrix test root (throw-away)' \
  -addext 'basicConstraints=critical,CA:TRUE' -addext 'keyUsage=critical,keyCertSign,cRLSign' 2>/dev/null
openssl req -newkey rsa:2048 -nodes -keyout signer.key -out signer.csr \
  -subj '/CN=KvNewTavrix test signer (throw-away)' 2>/dev/null
printf '%s\n' 'basicConstraints=critical,CA:FALSE' 'keyUsage=critical,digitalSignature' \
  'extendedKeyUsage=codeSigning' > signer.ext
openssl x509 -req -in signer.csr -CA root.pem -CAkey root.key -CAcreateserial -out signer.pem \
  -days 2 -sha256 -extfile signer.ext 2>/dev/null
openssl pkcs12 -export -inkey signer.key -in signer.pem -certfile root.pem -out signer.pfx \
  -passout file:password.txt
rm -f root.key signer.key signer.csr signer.ext root.srl
