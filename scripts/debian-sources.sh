# Shared by the builds that compile libraries from Debian's own source packages for another target
# (scripts/build-web-deps, scripts/build-windows-deps); sourced, not run.
#
# The sources are fetched with `apt-get source` through a private apt configuration (a deb-src line
# in a private sources list, private lists and cache folders), so the machine's own apt set-up is
# left as it is.

# debian_sources_prepare WORK: the private apt configuration under WORK/apt, its lists brought up
# to date; sets the array apt_private for later apt-get calls.
debian_sources_prepare() {
    local work=$1
    mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" \
        "$work/apt/sources.list.d" "$work/src"
    # The deb-src line names the same archive and release as the machine's own binary packages.
    local suite mirror=http://deb.debian.org/debian found f
    suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        found=$(grep -v '^[[:space:]]*#' "$f" | grep -Eo 'https?://[^ ]*/debian/?' | head -n1 || true)
        if [ -n "$found" ]; then mirror=${found%/}; break; fi
    done
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $suite main" \
        > "$work/apt/sources.list"
    apt_private=(
        -o "Dir::Etc::SourceList=$work/apt/sources.list"
        -o "Dir::Etc::SourceParts=$work/apt/sources.list.d"
        -o "Dir::State::Lists=$work/apt/lists"
        -o "Dir::Cache=$work/apt/cache"
        -o "Debug::NoLocking=1"
    )
    apt-get "${apt_private[@]}" update -qq
}

# debian_sources_versions PACKAGE...: one line "NAME_VERSION" per source package, as the archive
# has it now (after debian_sources_prepare): what a cache of built libraries is keyed by.
debian_sources_versions() {
    apt-get "${apt_private[@]}" source --print-uris -qq "$@" |
        grep -Eo "[^/' ]+\.dsc'" | tr -d "'" | sed 's/\.dsc$//; s/%2[bB]/+/g' | sort
}

# debian_sources_fetch WORK PACKAGE...: the packages' sources unpacked under WORK/src, each in a
# folder NAME-UPSTREAMVERSION.
debian_sources_fetch() {
    local work=$1
    shift
    (cd "$work/src" && apt-get "${apt_private[@]}" source -qq --download-only "$@" >/dev/null)
    (cd "$work/src" && for dsc in *.dsc; do dpkg-source -x --no-check "$dsc" >/dev/null; done)
}

# debian_source_dir WORK NAME: the unpacked folder of source package NAME.
debian_source_dir() {
    local dir
    dir=$(find "$1/src" -maxdepth 1 -type d -name "$2-[0-9]*" | head -n1)
    [ -n "$dir" ] || { echo "$0: the source of $2 is missing" >&2; return 1; }
    echo "$dir"
}

# build_image_libraries OUT WORK CC AR CFLAGS...: zlib (its in-memory stream only), libpng and
# libmd's SHA-256 compiled with CC into OUT/lib (libz.a, libpng16.a, libmd.a) and their headers
# into OUT/include, from the sources debian_sources_fetch unpacked (zlib, libpng1.6, libmd).
build_image_libraries() {
    local out=$1 work=$2 cc=$3 ar=$4
    shift 4
    local cflags=("$@")
    local zlib_dir png_dir md_dir
    zlib_dir=$(debian_source_dir "$work" zlib)
    png_dir=$(debian_source_dir "$work" libpng1.6)
    md_dir=$(debian_source_dir "$work" libmd)
    mkdir -p "$out/include" "$out/lib" "$work/obj"

    compile_all() {  # compile_all OUT_LIB INCLUDE_DIR SOURCES...
        local lib=$1 inc=$2
        shift 2
        local objs=() c o
        for c in "$@"; do
            o="$work/obj/$(basename "$lib" .a)-$(basename "$c" .c).o"
            "$cc" "${cflags[@]}" -I"$inc" -c "$c" -o "$o"
            objs+=("$o")
        done
        rm -f "$lib"
        "$ar" rcs "$lib" "${objs[@]}"
    }

    echo "$0: compiling zlib"
    local zlib_sources=() png_sources=() n
    # The gz* file functions are left out: only the in-memory stream is used.
    for n in adler32 compress crc32 deflate infback inffast inflate inftrees trees uncompr zutil; do
        zlib_sources+=("$zlib_dir/$n.c")
    done
    compile_all "$out/lib/libz.a" "$zlib_dir" "${zlib_sources[@]}"
    cp "$zlib_dir/zlib.h" "$zlib_dir/zconf.h" "$out/include/"

    echo "$0: compiling libpng"
    # The prebuilt configuration header that the library ships for builds without its configure
    # script.
    cp "$png_dir/scripts/pnglibconf.h.prebuilt" "$png_dir/pnglibconf.h"
    for n in png pngerror pngget pngmem pngpread pngread pngrio pngrtran pngrutil pngset pngtrans \
             pngwio pngwrite pngwtran pngwutil; do
        png_sources+=("$png_dir/$n.c")
    done
    cflags+=(-I"$out/include" -DPNG_ARM_NEON_OPT=0)
    compile_all "$out/lib/libpng16.a" "$png_dir" "${png_sources[@]}"
    cp "$png_dir/png.h" "$png_dir/pngconf.h" "$png_dir/pnglibconf.h" "$out/include/"

    echo "$0: compiling libmd's SHA-256"
    # Its configure script only writes feature tests that sha2.c does not read: an empty config.h.
    : > "$md_dir/src/config.h"
    cflags+=(-I"$md_dir/include")
    compile_all "$out/lib/libmd.a" "$md_dir/src" "$md_dir/src/sha2.c"
    cp "$md_dir/include/sha2.h" "$out/include/"
}
