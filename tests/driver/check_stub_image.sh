#!/usr/bin/env bash
# Checks the installer stub's image with the binutils: GUI subsystem, only
# system DLLs imported, the resources (string table, icon group, version
# block, manifest), and no configuration marker anywhere in the image.
set -u
stub=$1
fail=0
check() {  # check DESCRIPTION COMMAND...
  if "${@:2}" >/dev/null 2>&1; then
    echo "ok   $1"
  else
    echo "FAIL $1"
    fail=1
  fi
}

headers=$(x86_64-w64-mingw32-objdump -p "$stub")
resources=$(x86_64-w64-mingw32-windres -i "$stub" -O rc 2>/dev/null)

check "GUI subsystem" grep -q 'Subsystem.*(Windows GUI)' <<<"$headers"
imports=$(grep 'DLL Name:' <<<"$headers" | awk '{print toupper($3)}' | sort -u)
echo "imports: $(echo $imports)"
for dll in $imports; do
  check "import $dll is a system DLL" grep -qxE 'KERNEL32.DLL|USER32.DLL|SHELL32.DLL|MSVCRT.DLL|ADVAPI32.DLL|OLEAUT32.DLL|COMCTL32.DLL|GDI32.DLL|BCRYPT.DLL' <<<"$dll"
done

check "string table language 1033" grep -q '^LANGUAGE 9, 1' <<<"$resources"
check "string 7" grep -qF '7, "Quellfield"" Extraction Failed"' <<<"$resources"
check "string 8" grep -qF '8, "Failed to open, extract all files before executing."' <<<"$resources"
check "string 3003" grep -qF "3003, \"Cannot create folder '{0}'\"" <<<"$resources"
check "string 3300" grep -qF '3300, "Extracting"' <<<"$resources"
check "icon group 1" grep -q '^1 14 /\* RT_GROUP_ICON \*/' <<<"$resources"
check "version block names the product" grep -qF 'VALUE "ProductName", "Quellfield Installer"' <<<"$resources"
check "manifest present" grep -q '^1 24 /\* RT_MANIFEST \*/' <<<"$resources"
check "manifest: no elevation" grep -q 'requestedExecutionLevel level=""asInvoker""' <<<"$resources"
check "manifest: per-monitor DPI aware" grep -q 'PerMonitorV2' <<<"$resources"
check "manifest: Common Controls 6" grep -q 'Microsoft.Windows.Common-Controls"" version=""6.0.0.0' <<<"$resources"
check "one manifest only" test "$(grep -c 'RT_MANIFEST' <<<"$resources")" = 1

check "no start marker in the image" bash -c "! grep -qaF ';!@Install@!UTF-8!' '$stub'"
check "no end marker in the image" bash -c "! grep -qaF ';!@InstallEnd@!' '$stub'"
echo "size: $(stat -c %s "$stub") bytes"
exit $fail
