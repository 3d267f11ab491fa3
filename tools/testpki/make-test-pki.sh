#!/usr/bin/env bash
# Generates the certificates that tests and the bridge simulator need, with openssl, into a folder
# of the build tree. Nothing it makes is committed: every key is created at test time.
#
# Usage: make-test-pki.sh <dir> [bridge-cn ...]
#   <dir>        output folder (created when missing)
#   bridge-cn    common names of bridges to make leaves for (lower-case bridge ids);
#                default: a1b2c3fffe123456
#
# Idempotent and safe to run from several processes at once: files that exist are kept, the
# folder is locked while it is filled, and every file appears atomically (written, then renamed).
#
# Output (names are stable; other tests rely on them):
#   root-p256.pem / root-p256.key    root "root-bridge", O "Dravlen Qir", EC P-256, SHA-256
#   root-p521.pem / root-p521.key    root "root-bridge", O "Dravlen Qir", EC P-521, SHA-512
#   roots.pem                        both roots, P-256 first
#   For every bridge-cn <cn>:
#   leaf-<cn>.pem / .key             CN <cn>, signed by root-p256 (the bridge's own certificate)
#   leaf-<cn>-second.pem / .key      CN <cn>, another key, signed by root-p256 (pin mismatch)
#   leaf-<cn>-r521.pem / .key        CN <cn>, signed by root-p521 with SHA-512
#   leaf-<cn>-upper.pem / .key       CN <cn> in upper case, signed by root-p256
#   leaf-<cn>-selfsigned.pem / .key  CN <cn>, self-signed
#   leaf-<cn>-expired.pem / .key     CN <cn>, signed by root-p256, valid 2020-01-01 .. 2021-01-01
#   Shared:
#   leaf-wrongcn.pem / .key          CN wrong.bridge.example, signed by root-p256
set -euo pipefail

if [ $# -lt 1 ] || [ "$1" = "-h" ] || [ "$1" = "--help" ]; then
  sed -n '2,30p' "$0" | sed 's/^# \{0,1\}//'
  [ $# -lt 1 ] && exit 2 || exit 0
fi

dir=$1
shift
cns=("$@")
[ ${#cns[@]} -eq 0 ] && cns=(a1b2c3fffe123456)

mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
exec 9>"$dir/.lock"
flock 9

work=$(mktemp -d "$dir/.work.XXXXXX")
trap 'rm -rf "$work"' EXIT

# install <tmp> <final>: moves a finished file into place.
install_file() { mv -f "$1" "$2"; }

new_key() { # <curve> <out>
  openssl genpkey -algorithm EC -pkeyopt "ec_paramgen_curve:$1" -pkeyopt ec_param_enc:named_curve \
    -out "$2" 2>/dev/null
  chmod 600 "$2"
}

make_root() { # <name> <curve> <digest>
  local name=$1 curve=$2 digest=$3
  [ -s "$dir/$name.pem" ] && [ -s "$dir/$name.key" ] && return 0
  new_key "$curve" "$work/$name.key"
  openssl req -new -x509 -key "$work/$name.key" "-$digest" -days 7300 \
    -subj "/O=Dravlen Qir/CN=root-bridge" \
    -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" \
    -addext "subjectKeyIdentifier=hash" \
    -out "$work/$name.pem" 2>/dev/null
  install_file "$work/$name.key" "$dir/$name.key"
  install_file "$work/$name.pem" "$dir/$name.pem"
}

leaf_ext() {
  cat >"$work/leaf.ext" <<EXT
basicConstraints=critical,CA:FALSE
keyUsage=critical,digitalSignature,keyAgreement
extendedKeyUsage=serverAuth
subjectKeyIdentifier=hash
authorityKeyIdentifier=keyid
EXT
}

make_leaf() { # <file-base> <cn> <root> <digest>
  local base=$1 cn=$2 root=$3 digest=$4
  [ -s "$dir/$base.pem" ] && [ -s "$dir/$base.key" ] && return 0
  new_key P-256 "$work/$base.key"
  openssl req -new -key "$work/$base.key" -subj "/O=Dravlen Qir/CN=$cn" -out "$work/$base.csr" 2>/dev/null
  openssl x509 -req -in "$work/$base.csr" -CA "$dir/$root.pem" -CAkey "$dir/$root.key" \
    -set_serial "0x$(openssl rand -hex 8)" -days 3650 "-$digest" -extfile "$work/leaf.ext" \
    -out "$work/$base.pem" 2>/dev/null
  install_file "$work/$base.key" "$dir/$base.key"
  install_file "$work/$base.pem" "$dir/$base.pem"
}

make_selfsigned() { # <file-base> <cn>
  local base=$1 cn=$2
  [ -s "$dir/$base.pem" ] && [ -s "$dir/$base.key" ] && return 0
  new_key P-256 "$work/$base.key"
  openssl req -new -x509 -key "$work/$base.key" -sha256 -days 3650 -subj "/O=Dravlen Qir/CN=$cn" \
    -addext "basicConstraints=critical,CA:FALSE" -out "$work/$base.pem" 2>/dev/null
  install_file "$work/$base.key" "$dir/$base.key"
  install_file "$work/$base.pem" "$dir/$base.pem"
}

make_expired() { # <file-base> <cn>: validity in the past needs "openssl ca" and its small database.
  local base=$1 cn=$2
  [ -s "$dir/$base.pem" ] && [ -s "$dir/$base.key" ] && return 0
  local ca="$work/ca-$base"
  mkdir -p "$ca"
  : >"$ca/index.txt"
  cat >"$ca/ca.cnf" <<CNF
[ca]
default_ca = test_ca
[test_ca]
database = $ca/index.txt
new_certs_dir = $ca
serial = $ca/serial
default_md = sha256
policy = any
unique_subject = no
copy_extensions = none
[any]
organizationName = optional
commonName = supplied
CNF
  openssl rand -hex 8 >"$ca/serial"
  new_key P-256 "$work/$base.key"
  openssl req -new -key "$work/$base.key" -subj "/O=Dravlen Qir/CN=$cn" -out "$work/$base.csr" 2>/dev/null
  openssl ca -batch -config "$ca/ca.cnf" -cert "$dir/root-p256.pem" -keyfile "$dir/root-p256.key" \
    -startdate 20200101000000Z -enddate 20210101000000Z -extfile "$work/leaf.ext" \
    -in "$work/$base.csr" -out "$work/$base.full" 2>/dev/null
  openssl x509 -in "$work/$base.full" -out "$work/$base.pem"
  install_file "$work/$base.key" "$dir/$base.key"
  install_file "$work/$base.pem" "$dir/$base.pem"
}

make_root root-p256 P-256 sha256
make_root root-p521 P-521 sha512
if [ ! -s "$dir/roots.pem" ]; then
  cat "$dir/root-p256.pem" "$dir/root-p521.pem" >"$work/roots.pem"
  install_file "$work/roots.pem" "$dir/roots.pem"
fi

leaf_ext
for cn in "${cns[@]}"; do
  cn=$(printf '%s' "$cn" | tr '[:upper:]' '[:lower:]')
  upper=$(printf '%s' "$cn" | tr '[:lower:]' '[:upper:]')
  make_leaf "leaf-$cn" "$cn" root-p256 sha256
  make_leaf "leaf-$cn-second" "$cn" root-p256 sha256
  make_leaf "leaf-$cn-r521" "$cn" root-p521 sha512
  make_leaf "leaf-$cn-upper" "$upper" root-p256 sha256
  make_selfsigned "leaf-$cn-selfsigned" "$cn"
  make_expired "leaf-$cn-expired" "$cn"
done
make_leaf leaf-wrongcn wrong.bridge.example root-p256 sha256
