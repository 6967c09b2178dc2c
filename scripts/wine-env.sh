# Sourced by the test, demo and benchmark scripts: a Wine prefix with fonts for
# Chinese text, an X display (Xvfb unless one is given), and a running wine
# server. Call wine_env_start first and wine_env_stop on the way out.

wine_env_start() {
  local root=$1 display_mode=${2:-virtual}
  export WINEDEBUG=-all WINEARCH=win32
  export WINEPREFIX=${WINEPREFIX:-$root/build/wineprefix}
  export HOME=${UPDATER_HOME:-$root/build/home}
  mkdir -p "$HOME"

  if [ "$display_mode" = virtual ] || [ -z "${DISPLAY:-}" ]; then
    local n=$(( 90 + RANDOM % 400 ))
    while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    WINE_ENV_XVFB=$!
    export DISPLAY=":$n"
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  fi

  if [ ! -f "$WINEPREFIX/.updater-ready-3" ]; then
    rm -rf "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w
    # Debian's Wine does not load its own fonts, and Tahoma needs a fallback
    # face for Chinese glyphs.
    mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
    for f in /usr/share/wine/fonts/*.ttf; do ln -sf "$f" "$WINEPREFIX/drive_c/windows/Fonts/"; done
    ln -sf /usr/share/fonts/truetype/wqy/wqy-microhei.ttc "$WINEPREFIX/drive_c/windows/Fonts/"
    local key='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' face
    # A font made with no face name is mapped to one of the system's faces,
    # so every face the mapper may pick gets the fallback.
    for face in "Tahoma" "Tahoma Bold" "Liberation Sans" "Liberation Serif" "Microsoft Sans Serif" \
                "MS Sans Serif" "MS Shell Dlg" "MS Shell Dlg 2" "Arial" "Times New Roman" \
                "Segoe UI" "DejaVu Sans" "DejaVu Serif" "System" "Wine Tahoma"; do
      wine reg add "$key" /v "$face" /t REG_MULTI_SZ /d 'wqy-microhei.ttc,WenQuanYi Micro Hei' /f >/dev/null 2>&1
    done
    # Every program runs inside one virtual desktop of the screen's size, so
    # that Wine draws the frames and title bars itself, as on Windows.
    wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null 2>&1
    wineserver -w
    touch "$WINEPREFIX/.updater-ready-3"
  fi

  wineserver -p
  wine cmd /c exit 0 >/dev/null 2>&1 || true
}

wine_env_stop() {
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "${WINE_ENV_XVFB:-}" ]; then kill "$WINE_ENV_XVFB" 2>/dev/null || true; fi
}
