# Sourced by the scripts that play the built game away from its own folder, so that no save in
# the build is read or touched: one way of making such a folder.
#
# link_game_folder BUILD_DIR DEST: links every entry of BUILD_DIR/game (the program and its assets)
# into DEST, leaving out the save (data.dat and its temporary file). The game then runs in DEST as
# in its own folder and writes its save there.
link_game_folder() {
    local game
    game="$(cd "$1/game" && pwd)" || { echo "no game folder in $1 (build first)" >&2; return 1; }
    local entry
    for entry in "$game"/*; do
        case "$(basename "$entry")" in data.dat*) ;; *) ln -s "$entry" "$2/" ;; esac
    done
}
