#!/usr/bin/env bash
# Builds the third-party libraries from Debian's source packages into a prefix of static i686
# archives (include/ and lib/) and prints the prefix's absolute path: the only line on stdout.
#
#   scripts/build-deps.sh          build when needed, print the prefix
#
# The prefix is cached as ${ZYN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zyn}/deps-<key>, the key
# being a hash of this script, the available source package versions and the cross toolchain's
# package versions; a run that finds it only prints the path. The build happens in a temporary
# folder beside it that is renamed into place when everything succeeded, under a lock, so
# concurrent callers build once. Logs go to deps-<key>.log in the cache; stderr gets one line
# per phase, and the tail of the failing step's log on error.
#
# Libraries: zlib (+ contrib/minizip), libpng 1.6, TinyXML 2.6.2 (STL), OpenSSL 3.0 libcrypto,
# SQLCipher 3.4.1 (header sqlite3.h) and plain SQLite 3.40 whose public sqlite3_* symbols are
# renamed to zplain_sqlite3_* (header sqlite3plain.h), so that one program can link both.
#
# SQLCipher is compiled with the defaults of the white cache's page format (the 1.x format):
# AES-256-CFB with a random 16-byte IV in each page's last 16 bytes, PBKDF2-HMAC-SHA1 with 4,000
# iterations over the 16-byte salt in front of page 1, page size 1024 (the built-in default), no
# HMAC (DEFAULT_CIPHER_FLAGS carries only the little-endian page number flag), x'<64 hex>' keys
# taken raw. Compile-time defaults rather than per-connection pragmas: every database the library
# opens is in that format with a plain sqlite3_key, nothing in the programs can forget a pragma,
# and the deprecated `cipher` pragma is not needed.
set -euo pipefail

readonly HOST=i686-w64-mingw32
readonly CC=$HOST-gcc-posix CXX=$HOST-g++-posix AR=$HOST-ar NM=$HOST-nm OBJCOPY=$HOST-objcopy
readonly CFLAGS="-O2"
readonly PKGS=(zlib libpng1.6 tinyxml openssl sqlcipher sqlite3)
readonly TOOLCHAIN_PKGS=(gcc-mingw-w64-i686-posix g++-mingw-w64-i686-posix
                         binutils-mingw-w64-i686 mingw-w64-i686-dev)
readonly SQLCIPHER_DEFS="-DSQLITE_HAS_CODEC -DSQLCIPHER_CRYPTO_OPENSSL -DSQLITE_TEMP_STORE=2
  -DSQLITE_THREADSAFE=1 -DCIPHER=\"aes-256-cfb\" -DPBKDF2_ITER=4000
  -DDEFAULT_CIPHER_FLAGS=CIPHER_FLAG_LE_PGNO"
readonly SQLITE_DEFS="-DSQLITE_THREADSAFE=1"
self=$(readlink -f "$0")
jobs=$(nproc)

log() { echo "deps: $*" >&2; }

# --- steps: each runs as its own process (so that set -e holds), in WORK, writing WORK/prefix ---

# extract PKG: unpacks the downloaded Debian source package (patches applied) into WORK/PKG.
extract() {
  local dsc
  dsc=$(ls "$work/src/$1/$1"_*.dsc)
  dpkg-source -q -x "$dsc" "$work/$1"
}

step_zlib() {
  extract zlib
  local s=$work/zlib m=$work/zlib/contrib/minizip
  mkdir -p "$pre/include/minizip" "$pre/lib" "$work/obj/zlib" "$work/obj/minizip"
  (cd "$work/obj/zlib" && $CC $CFLAGS -c "$s"/{adler32,compress,crc32,deflate,gzclose,gzlib,gzread,gzwrite,infback,inffast,inflate,inftrees,trees,uncompr,zutil}.c)
  $AR rcs "$pre/lib/libz.a" "$work"/obj/zlib/*.o
  cp "$s/zlib.h" "$s/zconf.h" "$pre/include/"
  (cd "$work/obj/minizip" && $CC $CFLAGS -I"$pre/include" -c "$m"/{ioapi,iowin32,zip,unzip,mztools}.c)
  $AR rcs "$pre/lib/libminizip.a" "$work"/obj/minizip/*.o
  cp "$m"/{ioapi,iowin32,zip,unzip,mztools,crypt}.h "$pre/include/minizip/"
}

step_libpng() {
  extract libpng1.6
  local s=$work/libpng1.6
  mkdir -p "$work/obj/png"
  cp "$s/scripts/pnglibconf.h.prebuilt" "$s/pnglibconf.h"
  (cd "$work/obj/png" && $CC $CFLAGS -I"$s" -I"$pre/include" -c "$s"/{png,pngerror,pngget,pngmem,pngpread,pngread,pngrio,pngrtran,pngrutil,pngset,pngtrans,pngwio,pngwrite,pngwtran,pngwutil}.c)
  $AR rcs "$pre/lib/libpng16.a" "$work"/obj/png/*.o
  cp "$s"/{png,pngconf,pnglibconf}.h "$pre/include/"
}

step_tinyxml() {
  extract tinyxml
  local s=$work/tinyxml
  mkdir -p "$work/obj/tinyxml" "$pre/include" "$pre/lib"
  (cd "$work/obj/tinyxml" && $CXX $CFLAGS -DTIXML_USE_STL -c "$s"/{tinystr,tinyxml,tinyxmlerror,tinyxmlparser}.cpp)
  $AR rcs "$pre/lib/libtinyxml.a" "$work"/obj/tinyxml/*.o
  cp "$s"/{tinyxml,tinystr}.h "$pre/include/"
}

# Configured and with its generated headers in place, OpenSSL is enough for SQLCipher to compile.
step_openssl_headers() {
  extract openssl
  cd "$work/openssl"
  # Debian's pic.patch makes the x86 perlasm emit ELF-only relocations; COFF needs the original.
  patch -R -p1 -s < debian/patches/pic.patch
  # no-autoload-config: the service runs as SYSTEM, and the default openssl.cnf path
  # (\usr\local\ssl on the current drive) is one that any user can create on Windows.
  ./Configure mingw no-shared no-tests no-autoload-config --cross-compile-prefix=$HOST- \
    CC=gcc-posix CXX=g++-posix
  make -j"$jobs" build_generated
  mkdir -p "$pre/include"
  cp -r include/openssl "$pre/include/"
}

step_openssl() {
  cd "$work/openssl"
  make -j"$jobs" libcrypto.a
  mkdir -p "$pre/lib"
  cp libcrypto.a "$pre/lib/"
}

# The amalgamations are generated with the host's compiler and tclsh.
step_sqlcipher_source() {
  extract sqlcipher
  cd "$work/sqlcipher"
  ./configure --with-crypto-lib=none --disable-tcl
  make -j"$jobs" sqlite3.c
}

step_sqlcipher() {
  mkdir -p "$work/obj/sqlcipher" "$pre/lib"
  (cd "$work/obj/sqlcipher" && $CC $CFLAGS $SQLCIPHER_DEFS -I"$pre/include" -c "$work/sqlcipher/sqlite3.c")
  $AR rcs "$pre/lib/libsqlcipher.a" "$work/obj/sqlcipher/sqlite3.o"
  cp "$work/sqlcipher/sqlite3.h" "$pre/include/"
}

step_sqlite() {
  extract sqlite3
  cd "$work/sqlite3"
  ./configure --disable-tcl
  make -j"$jobs" sqlite3.c
  local o=$work/obj/sqlite3plain
  mkdir -p "$o" "$pre/include" "$pre/lib"
  (cd "$o" && $CC $CFLAGS $SQLITE_DEFS -c "$work/sqlite3/sqlite3.c")
  # Every global the object defines is a public sqlite3_* name (cdecl: leading underscore).
  $NM -g --defined-only "$o/sqlite3.o" | awk '{print $3}' | sort -u > "$o/globals"
  if grep -v '^_sqlite3_' "$o/globals"; then
    echo "plain SQLite defines globals outside sqlite3_*" >&2
    exit 1
  fi
  sed 's/^_\(.*\)$/_\1 _zplain_\1/' "$o/globals" > "$o/rename"
  $OBJCOPY --redefine-syms="$o/rename" "$o/sqlite3.o" "$o/sqlite3plain.o"
  $AR rcs "$pre/lib/libsqlite3plain.a" "$o/sqlite3plain.o"
  {
    echo "/* Plain SQLite $(cat VERSION), built with every public name renamed to zplain_sqlite3_*."
    echo "   Include this header instead of sqlite3.h (never both in one source file): its"
    echo "   defines map the usual API names to the renamed ones. Generated by build-deps.sh. */"
    echo "#ifndef ZPLAIN_SQLITE3PLAIN_H"
    echo "#define ZPLAIN_SQLITE3PLAIN_H"
    sed 's/^_\(.*\)$/#define \1 zplain_\1/' "$o/globals"
    sed 's/\bSQLITE3_H\b/ZPLAIN_SQLITE3_H/g' sqlite3.h
    echo "#endif"
  } > "$pre/include/sqlite3plain.h"
}

if [ "${1:-}" = --step ]; then
  work=$3 pre=$3/prefix
  t0=$SECONDS
  "step_$2"
  echo "step $2: $((SECONDS - t0)) s"
  exit 0
fi

# --- driver ---

cache=${ZYN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zyn}
# "package version" lines, one for every source version the archive's index offers.
sources=$(apt-cache showsrc --only-source "${PKGS[@]}" 2>/dev/null \
  | awk '/^Package:/{p=$2} /^Version:/{print p, $2}' | sort -u)
for p in "${PKGS[@]}"; do
  grep -q "^$p " <<<"$sources" || { log "no source package $p (is a deb-src entry configured?)"; exit 1; }
done
toolchain=$(dpkg-query -W "${TOOLCHAIN_PKGS[@]}")
key=$({ cat "$self"; echo "$sources"; echo "$toolchain"; } | sha256sum | cut -c1-16)
prefix=$cache/deps-$key
stamp=$prefix/VERSIONS
if [ -f "$stamp" ]; then
  echo "$prefix"
  exit 0
fi

mkdir -p "$cache"
exec 9>"$cache/deps-$key.lock"
flock 9
if [ -f "$stamp" ]; then  # built by a concurrent caller while we waited
  echo "$prefix"
  exit 0
fi

started=$SECONDS
work=$(mktemp -d "$cache/deps-$key.tmp.XXXXXX")
logfile=$cache/deps-$key.log
declare -A pids=()
finish() {
  local pid
  for pid in "${pids[@]}"; do  # a step's process group, or a download
    kill -TERM -- "-$pid" 2>/dev/null || kill -TERM "$pid" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT
trap 'exit 130' INT TERM
log "building into $prefix (log: $logfile)"

# newest_first PKG: the versions of PKG on offer, newest first (dpkg's ordering).
newest_first() {
  local -a out=()
  local v i
  while read -r v; do
    for ((i = ${#out[@]}; i > 0; i--)); do
      dpkg --compare-versions "${out[i-1]}" ge "$v" && break
      out[i]=${out[i-1]}
    done
    out[i]=$v
  done < <(awk -v p="$1" '$1 == p {print $2}' <<<"$sources")
  printf '%s\n' "${out[@]}"
}

# fetch PKG: downloads into WORK/src/PKG the newest version of PKG that the mirror really serves
# (an index can name a version the pool lacks yet) and notes it in WORK/src/PKG.version.
fetch() {
  local v d=$work/src/$1
  for v in $(newest_first "$1"); do
    rm -rf "$d" && mkdir -p "$d"
    if (cd "$d" && apt-get source --download-only -q "$1=$v") >>"$work/log/fetch-$1.log" 2>&1; then
      echo "$1 $v" >"$d.version"
      return 0
    fi
  done
  return 1
}

mkdir -p "$work/src" "$work/log"
for p in "${PKGS[@]}"; do
  fetch "$p" &
  pids[fetch-$p]=$!
done
for p in "${PKGS[@]}"; do
  if ! wait "${pids[fetch-$p]}"; then
    cat "$work"/log/*.log >"$logfile"
    log "cannot download source package $p"
    exit 1
  fi
  unset "pids[fetch-$p]"
done

# The steps and what each needs done first; a step starts as soon as its needs are met, and the
# first failure stops the rest.
readonly STEPS=(openssl_headers openssl sqlcipher_source sqlcipher sqlite zlib libpng tinyxml)
declare -A needs=([openssl]=openssl_headers [sqlcipher]="openssl_headers sqlcipher_source"
                  [libpng]=zlib)
declare -A names=()
finished=" "
set -m  # each step in its own process group, so that a failure can stop the others' children
start_ready() {
  local s n
  for s in "${STEPS[@]}"; do
    [[ -z ${pids[$s]:-} && $finished != *" $s "* ]] || continue
    for n in ${needs[$s]:-}; do [[ $finished == *" $n "* ]] || continue 2; done
    "$self" --step "$s" "$work" >"$work/log/$s.log" 2>&1 9>&- </dev/null &
    pids[$s]=$!
    names[$!]=$s
  done
}
start_ready
while [ ${#pids[@]} -gt 0 ]; do
  rc=0
  wait -n -p pid "${pids[@]}" || rc=$?
  s=${names[$pid]}
  unset "pids[$s]"
  if [ $rc -ne 0 ]; then
    cat "$work"/log/*.log >"$logfile"
    log "step $s failed (exit $rc); its log ends:"
    tail -n 30 "$work/log/$s.log" >&2
    exit 1
  fi
  finished+="$s "
  start_ready
done
set +m

cat "$work"/src/*.version >"$work/prefix/VERSIONS"
cat "$work"/log/*.log >"$logfile"
rm -rf "$prefix"  # a leftover without its stamp
mv "$work/prefix" "$prefix"
log "built in $((SECONDS - started)) s"
echo "$prefix"
