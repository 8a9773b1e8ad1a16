#!/usr/bin/env bash
# Opens sentrylume-studio on a clip (default: the demo clip, fetched into .cache/ on first use).
# Installs what the build and the window need, builds the release preset (build/) and starts
# the studio; options (after the clip, or alone) go to the studio, e.g. --size 768x576.
# JOBS=n limits the build to n parallel jobs.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

"$root/scripts/install-deps.sh" studio

if [ $# -gt 0 ] && [[ "$1" != -* ]]; then
  clip="$1"
  shift
else
  clip="$("$root/scripts/fetch-demo-clip.sh")"
fi

cd "$root"
cmake --preset release > /dev/null
cmake --build --preset release --target sentrylume-studio --parallel "${JOBS:-$(nproc)}"
exec "$root/build/tools/studio/sentrylume-studio" "$clip" "$@"
