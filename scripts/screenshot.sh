# Sourced: take_screenshot FILE grabs the whole X display ($DISPLAY) into a
# PNG. Quiet on failure (no display, no ImageMagick): it only returns non-zero,
# so a missing picture never breaks the run that asked for it.
take_screenshot() {
  local file=$1
  [ -n "$file" ] && [ -n "${DISPLAY:-}" ] || return 1
  command -v import >/dev/null 2>&1 || return 1
  import -window root "png:$file" >/dev/null 2>&1 || { rm -f "$file"; return 1; }
  [ -s "$file" ]
}
