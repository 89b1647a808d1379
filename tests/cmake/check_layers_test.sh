#!/usr/bin/env bash
# The include-rule check (cmake/CheckLayers.cmake) on a small tree laid out as
# the project's, with the project's own rules: a header of a folder that may
# not be used fails the check whether it is named in quotes, in angle
# brackets or by a path relative to the including file; a private header
# fails from a folder not listed for it, included itself or through another
# header (a test helper that includes one); allowed includes pass.
# check_layers_test.sh <source folder>
set -euo pipefail
source=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/cmake" "$tree/src/platform/core" "$tree/src/grid/store" "$tree/src/grid/view" "$tree/src/windows" \
  "$tree/tests/app" \
  "$tree/tests/grid/view"
cp "$source/cmake/Layers.cmake" "$source/cmake/CheckLayers.cmake" "$tree/cmake/"
touch "$tree/src/platform/core/Text.h" "$tree/src/grid/store/DataSource.h" "$tree/src/grid/view/DataViewInternalsPrivate.h" \
  "$tree/src/grid/view/GridRenderer.h" "$tree/src/grid/view/HeadingStrip.h" "$tree/src/grid/view/ViewHosts.h"
# A test helper that reaches the view's state, and a header that includes it.
printf '#include "grid/view/DataViewInternalsPrivate.h"\n' > "$tree/tests/grid/view/Probe.h"
printf '#include "grid/view/Probe.h"\n' > "$tree/tests/grid/view/Fixture.h"

fail=0
# expect <pass|fail> <file below the tree> <include line> [text the failure names]
expect() {
  local want=$1 file=$2 line=$3 names=${4:-}
  printf '%s\n' "$line" > "$tree/$file"
  if output=$(cmake -DSOURCE_DIR="$tree" -DSTAMP="$tree/stamp" -P "$tree/cmake/CheckLayers.cmake" 2>&1); then
    got=pass
  else
    got=fail
  fi
  rm -f "$tree/$file"
  if [ "$got" != "$want" ]; then
    echo "FAILED: $file with '$line': the check should $want, it did $got: $output"; fail=1
  elif [ -n "$names" ] && ! grep -qF -- "$names" <<<"$output"; then
    echo "FAILED: $file with '$line': the failure does not name '$names': $output"; fail=1
  fi
}

expect pass src/platform/core/Ok.cpp '#include "platform/core/Text.h"'
expect pass src/platform/core/Ok.cpp '#include "Text.h"'
expect pass src/platform/core/Ok.cpp '#include <QString>'
expect pass src/grid/view/Ok.cpp '#include "../store/DataSource.h"'
expect fail src/platform/core/Bad.cpp '#include "grid/store/DataSource.h"' "platform/core may include only"
expect fail src/platform/core/Bad.cpp '#include <grid/store/DataSource.h>' "includes grid/store/DataSource.h"
expect fail src/platform/core/Bad.cpp '#include "../../grid/store/DataSource.h"' "includes grid/store/DataSource.h"
expect fail src/platform/core/Bad.cpp '#  include  <../../grid/store/DataSource.h>' "includes grid/store/DataSource.h"
expect fail src/platform/core/Bad.cpp '#include <QWidget>' "may not use Qt Widgets"
expect pass tests/grid/view/Ok.cpp '#include "grid/view/DataViewInternalsPrivate.h"'
expect fail tests/app/Bad.cpp '#include "grid/view/DataViewInternalsPrivate.h"' "private header"
expect fail tests/app/Bad.cpp '#include <grid/view/DataViewInternalsPrivate.h>' "private header"
expect fail src/windows/Bad.cpp '#include "../grid/view/DataViewInternalsPrivate.h"' "private header"
expect pass tests/grid/view/Ok.cpp '#include "grid/view/Fixture.h"'
expect fail tests/app/Bad.cpp '#include "grid/view/Probe.h"' "through tests/grid/view/Probe.h"
expect fail tests/app/Bad.cpp '#include "grid/view/Fixture.h"' "private header grid/view/DataViewInternalsPrivate.h"
expect fail src/windows/Bad.cpp '#include "grid/view/GridRenderer.h"' "private header grid/view/GridRenderer.h"
expect fail tests/app/Bad.cpp '#include "grid/view/HeadingStrip.h"' "private header grid/view/HeadingStrip.h"
expect fail tests/grid/view/Bad.cpp '#include "grid/view/ViewHosts.h"' "private header grid/view/ViewHosts.h"
expect pass src/grid/view/Ok.cpp '#include "ViewHosts.h"'
exit $fail
