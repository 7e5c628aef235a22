#!/usr/bin/env bash
# The Windows package, made twice from this build's DLL: the two zips are the same bytes,
# hold exactly the DLL, INSTALL.txt and the licence notices, and the DLL in them is the
# build's, with the right exports and the project's version in its version resource.
# Leaves the zip's DLL in <work dir>/unzipped for the Wine test that follows.
#
#   package_zip_test.sh <make_zip.sh> <Kiv_Sorvaneth.dll> <version> <check-dll> <work dir>
#
# Exit 77 (skipped) until the windows preset has been built.
source "$(dirname "$0")/check_lib.sh"
make_zip=$(realpath "$1")
dll=$(realpath -m "$2")
version=$3
check_dll=$(realpath "$4")
start_in "$5"
if [[ ! -f $dll ]]; then
  echo "package_zip: SKIP $dll is not built (build the windows preset first)"
  exit 77
fi
for tool in zip unzip x86_64-w64-mingw32-objdump x86_64-w64-mingw32-windres; do
  command -v "$tool" >/dev/null || { fail "$tool is not installed (scripts/setup installs it)"; verdict; }
done

name=Kiv_Sorvaneth-$version-windows-x64.zip
"$make_zip" "$dll" "$version" first/$name >/dev/null || { fail "the first package failed"; verdict; }
# A second package a moment later from a copy with a newer file time: only the commit's
# time may show.
sleep 1
mkdir copy && cp "$dll" copy/Kiv_Sorvaneth.dll
"$make_zip" copy/Kiv_Sorvaneth.dll "$version" second/$name >/dev/null || { fail "the second package failed"; verdict; }
cmp first/$name second/$name || fail "two packages of the same build differ"

# The listing, in this order (byte order of the names), every entry at the same time.
listing=$(unzip -Z1 first/$name | tr '\n' ' ')
expected="INSTALL.txt Kiv_Sorvaneth.dll licences/Apache-2.0.txt licences/gcc-runtime.txt licences/glad.txt licences/mingw-w64-runtime.txt "
[[ $listing == "$expected" ]] || fail "zip listing: '$listing', expected '$expected'"
times=$(unzip -Z -T first/$name | awk 'NF >= 8 && $1 ~ /^-/ {print $7}' | sort -u | wc -l)
((times == 1)) || fail "the entries carry $times different times: $(unzip -Z -T first/$name)"

unzip -q first/$name -d unzipped || fail "unzip failed"
cmp unzipped/Kiv_Sorvaneth.dll "$dll" || fail "the zip's DLL is not the build's"
"$check_dll" unzipped/Kiv_Sorvaneth.dll >check.txt 2>&1 || fail "exports: $(cat check.txt)"
# No link time in the image: a rebuild of the same commit gives the same DLL.
stamp=$(x86_64-w64-mingw32-objdump -p unzipped/Kiv_Sorvaneth.dll | awk '/^Time\/Date stamp/{print $NF}')
[[ $stamp == 0 || $stamp == 00000000 ]] || fail "the DLL carries a link time ($stamp)"

# The version resource, read back from the DLL.
x86_64-w64-mingw32-windres -i unzipped/Kiv_Sorvaneth.dll -O rc -o resource.rc 2>windres.log ||
  fail "windres cannot read the DLL's resources: $(cat windres.log)"
IFS=. read -r major minor patch <<<"$version"
numbers="$major,$minor,$patch,0"
# windres writes "1, 0, 0, 0" and '"Name", "value"': compare without the blanks after commas.
tr -d '\r' <resource.rc | sed 's/^ *//; s/, */,/g' >resource.txt
for line in "FILEVERSION $numbers" "PRODUCTVERSION $numbers" \
  "VALUE \"FileVersion\",\"$version\"" "VALUE \"ProductVersion\",\"$version\"" \
  "VALUE \"ProductName\",\"Kiv Sorvaneth\"" "VALUE \"OriginalFilename\",\"Kiv_Sorvaneth.dll\""; do
  grep -qxF "$line" resource.txt || fail "the version resource lacks '$line': $(cat resource.rc)"
done

# INSTALL.txt: Windows text, this version, and a notice for every file under licences/.
install=unzipped/INSTALL.txt
[[ $(grep -c $'\r$' "$install") == $(wc -l <"$install") ]] || fail "INSTALL.txt lines do not end with CR LF"
grep -q "^Kiv Sorvaneth $version for Windows" "$install" || fail "INSTALL.txt names no version $version"
# What a user must know before copying the DLL, and the marker name Explorer really makes.
tr -d '\r' <"$install" | tr '\n' ' ' >install_words.txt
grep -qF "64-bit host that loads FFGL 2 plug-ins" install_words.txt ||
  fail "INSTALL.txt does not say the host must be a 64-bit FFGL 2 host"
grep -qF "Documents\KivFX\perf_on" install_words.txt || fail "INSTALL.txt does not name the perf_on marker"
grep -qF "perf_on.txt works as well" install_words.txt || fail "INSTALL.txt does not say perf_on.txt works"
for notice in unzipped/licences/*; do
  [[ -s $notice ]] || fail "$notice is empty"
  grep -qxF "  licences\\$(basename "$notice")"$'\r' "$install" || fail "INSTALL.txt does not list $(basename "$notice")"
done
grep -q "GCC Runtime Library Exception" unzipped/licences/gcc-runtime.txt ||
  fail "gcc-runtime.txt lacks the runtime exception"
grep -q "winpthreads" unzipped/licences/mingw-w64-runtime.txt || fail "mingw-w64-runtime.txt lacks winpthreads"
verdict
