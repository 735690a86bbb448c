#!/usr/bin/env bash
# Fails when code includes from a layer above its own: in the sources' includes, and in
# what each target's include directories let the compiler find.
# Usage: layering_check.sh SOURCE-DIR INCLUDE-DIRS "LAYERS" "FRONT-ENDS"
#   LAYERS, lowest first: each includes from its own folder and those before it;
#   FRONT-ENDS: each includes from every layer and its own folder, not another front end;
#   INCLUDE-DIRS: lines of folder, target and the target's include directories, tab-separated.
set -euo pipefail
src=$(realpath "$1")
include_dirs=$2
read -r -a layers <<<"$3"
read -r -a front_ends <<<"$4"
faults=0

fault() {
  echo "$*"
  faults=$((faults + 1))
}

# The folders code in folder $1 may include from.
allowed() {
  local shown=() layer
  for layer in "${layers[@]}"; do
    shown+=("$layer")
    if [ "$layer" = "$1" ]; then
      echo "${shown[*]}"
      return
    fi
  done
  echo "${layers[*]} $1"
}

is_layer() {
  local layer
  for layer in "${layers[@]}"; do
    [ "$layer" = "$1" ] && return 0
  done
  return 1
}

# The project's folders: those with a CMakeLists.txt (build trees have none).
project_folders=()
for dir in "$src"/*/; do
  [ -f "$dir/CMakeLists.txt" ] && project_folders+=("$(basename "$dir")")
done
projects=" ${project_folders[*]} "

# The sources: an include names its folder ("engine/listing.h"), or is a file of the same
# folder; never "..". Below the front ends, no Qt.
for folder in "${layers[@]}" "${front_ends[@]}"; do
  may=" $(allowed "$folder") "
  while IFS=: read -r file line text; do
    [[ $text =~ include[[:space:]]*[\<\"]([^\"\>]*) ]] || continue
    name=${BASH_REMATCH[1]}
    top=${name%%/*}
    where="$file:$line: #include $name"
    if [[ $name == *..* ]]; then
      fault "$where: goes up a folder; name the folder instead"
    elif [[ $name == */* && $projects == *" $top "* && $may != *" $top "* ]]; then
      fault "$where: $folder includes only from:${may% }"
    elif is_layer "$folder" && [[ $name == Q* ]]; then
      fault "$where: no Qt below the front ends"
    fi
  done < <(cd "$src" && grep -rnE '^[[:space:]]*#[[:space:]]*include' "$folder" \
    --include='*.cpp' --include='*.h' || true)
done

# The project folders an include directory lets the compiler find headers in: those it
# holds (or links to), or the one it is in.
shown_by() {
  local dir folder
  dir=$(realpath -m "$1")
  for folder in "${project_folders[@]}"; do
    if [ "$dir" = "$src/$folder" ] || [[ $dir == "$src/$folder/"* ]] ||
      { [ -e "$dir/$folder" ] && [ "$(realpath "$dir/$folder")" = "$src/$folder" ]; }; then
      echo "$folder"
    fi
  done
}

targets=0
while IFS=$'\t' read -r -a fields; do
  folder=${fields[0]} target=${fields[1]}
  may=" $(allowed "$folder") "
  targets=$((targets + 1))
  for dir in "${fields[@]:2}"; do
    for shown in $(shown_by "$dir"); do
      [[ $may == *" $shown "* ]] ||
        fault "target $target: include directory $dir shows $shown/, which $folder may not include"
    done
  done
done <"$include_dirs"

if [ "$faults" -gt 0 ]; then
  echo "$faults faults across layers"
  exit 1
fi
echo "layers kept: every include, and the include directories of $targets targets"
