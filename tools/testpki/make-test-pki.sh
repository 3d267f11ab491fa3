#!/usr/bin/env bash
# Makes the certificates that tests and the bridge simulator need, with the system openssl.
#
#   make-test-pki.sh DIR [BRIDGE_ID]
#
# BRIDGE_ID defaults to a1b2c3fffe123456; the good common name is its lower-case form. Files
# (every .pem has its .key beside it, except the roots, whose keys stay in DIR/private):
#   root-p256.pem, root-p521.pem      roots, CN "root-bridge", O "Dravlen Qir" (P-256/SHA-256, P-521/SHA-512)
#   other-root.pem                    an unrelated root (CN "root-other"), for untrusted chains
#   roots.pem                         both bridge roots, for a trust list
#   leaf-<id>.pem                     CN <id>, signed by the P-256 root: what a bridge presents
#   leaf-<id>-second.pem              the same CN with a second key, signed by the P-256 root
#   leaf-<id>-r521.pem                CN <id>, signed by the P-521 root
#   leaf-<id>-upper.pem               CN in upper case, signed by the P-256 root
#   leaf-<id>-selfsigned.pem          CN <id>, self-signed
#   leaf-<id>-expired.pem             CN <id>, signed by the P-256 root, valid 2020-2021 only
#   leaf-<id>-untrusted.pem           CN <id>, signed by other-root
#   leaf-wrongcn.pem                  CN "wrong-bridge-id", signed by the P-256 root
#   chain-<id>.pem                    leaf-<id>.pem followed by root-p256.pem
# Nothing here is secret: every key is made on the spot for tests. Running it again with the
# same arguments keeps what is there; several runs at once are serialised by a lock.
set -euo pipefail

if [[ $# -lt 1 || $# -gt 2 || "$1" == "-h" || "$1" == "--help" ]]; then
  sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//'
  [[ $# -ge 1 && ( "$1" == "-h" || "$1" == "--help" ) ]] && exit 0
  exit 2
fi

dir=$1
id=${2:-a1b2c3fffe123456}
id=${id,,}
upper=${id^^}
if [[ ! "$id" =~ ^[a-z0-9-]+$ ]]; then
  echo "make-test-pki.sh: bridge id must be letters, digits or '-': $id" >&2
  exit 2
fi

mkdir -p "$dir"
dir=$(cd "$dir" && pwd)  # the steps below change folder
exec 9>"$dir/.lock"
flock 9

stamp="$dir/.complete-$id"
[[ -f "$stamp" ]] && exit 0

work=$(mktemp -d "$dir/.work.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir -p private

cat > ext.cnf <<CNF
[root]
basicConstraints = critical, CA:TRUE
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
[leaf]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature, keyAgreement
extendedKeyUsage = serverAuth
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
[selfsigned]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature, keyAgreement
extendedKeyUsage = serverAuth
subjectKeyIdentifier = hash
CNF

quiet() { "$@" >/dev/null 2>&1 || { echo "make-test-pki.sh: failed: $*" >&2; "$@" >&2; exit 1; }; }

key() {  # key FILE CURVE
  quiet openssl genpkey -algorithm EC -pkeyopt "ec_paramgen_curve:$2" -pkeyopt ec_param_enc:named_curve -out "$1"
}

root() {  # root NAME CURVE DIGEST CN
  key "private/$1.key" "$2"
  quiet openssl req -new -x509 -key "private/$1.key" -"$3" -days 7300 -subj "/O=Dravlen Qir/CN=$4" \
    -config ext.cnf -extensions root -out "$1.pem"
}

serial=1000
leaf() {  # leaf NAME CN ROOT [DAYS]
  key "$1.key" prime256v1
  quiet openssl req -new -key "$1.key" -subj "/O=Dravlen Qir/CN=$2" -out "$1.csr"
  serial=$((serial + 1))
  quiet openssl x509 -req -in "$1.csr" -CA "$3.pem" -CAkey "private/$3.key" -set_serial "$serial" \
    -days "${4:-3650}" -sha256 -extfile ext.cnf -extensions leaf -out "$1.pem"
  rm -f "$1.csr"
}

expired_leaf() {  # expired_leaf NAME CN ROOT: a leaf whose validity ended years ago
  key "$1.key" prime256v1
  quiet openssl req -new -key "$1.key" -subj "/O=Dravlen Qir/CN=$2" -out "$1.csr"
  mkdir -p ca/new
  : > ca/index.txt
  echo 2001 > ca/serial
  cat > ca.cnf <<CNF
[ca]
default_ca = test
[test]
dir = ca
database = ca/index.txt
new_certs_dir = ca/new
serial = ca/serial
default_md = sha256
policy = anything
unique_subject = no
copy_extensions = none
[anything]
organizationName = optional
commonName = supplied
[leaf]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature, keyAgreement
extendedKeyUsage = serverAuth
CNF
  quiet openssl ca -batch -config ca.cnf -cert "$3.pem" -keyfile "private/$3.key" -in "$1.csr" \
    -startdate 20200101000000Z -enddate 20210101000000Z -extensions leaf -notext -out "$1.pem"
  rm -rf "$1.csr" ca ca.cnf
}

root root-p256 prime256v1 sha256 root-bridge
root root-p521 secp521r1 sha512 root-bridge
root other-root prime256v1 sha256 root-other
cat root-p256.pem root-p521.pem > roots.pem

leaf "leaf-$id" "$id" root-p256
leaf "leaf-$id-second" "$id" root-p256
leaf "leaf-$id-r521" "$id" root-p521
leaf "leaf-$id-upper" "$upper" root-p256
leaf leaf-wrongcn wrong-bridge-id root-p256
leaf "leaf-$id-untrusted" "$id" other-root
expired_leaf "leaf-$id-expired" "$id" root-p256
key "leaf-$id-selfsigned.key" prime256v1
quiet openssl req -new -x509 -key "leaf-$id-selfsigned.key" -sha256 -days 3650 -subj "/O=Dravlen Qir/CN=$id" \
  -config ext.cnf -extensions selfsigned -out "leaf-$id-selfsigned.pem"
cat "leaf-$id.pem" root-p256.pem > "chain-$id.pem"

rm -f ext.cnf
chmod 600 private/*.key ./*.key
mkdir -p "$dir/private"
mv private/* "$dir/private/"
mv ./*.pem ./*.key "$dir/"
touch "$stamp"
