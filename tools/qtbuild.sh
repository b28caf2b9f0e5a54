# shellcheck shell=bash
# What tools/windows/build-qt and tools/web/build-qt share: Qt's base module
# built from Debian's own source of the Qt whose host tools are installed
# (qt6-base-dev-tools), once, and kept under ~/.cache/stop-game in a folder
# named after the Qt version, the target and a digest of how it was built;
# while they match, it is reused at once. A run that finds it being built
# waits for that build.
#
# Source it, set `version` with qt_host_version, then call
#   qt_build_once TARGET KEY CONFIGURE [PATCH...]
# which prints the folder Qt is installed in. CONFIGURE is a function called
# with the source folder, the build folder and the install folder. Each PATCH
# is applied to Qt's source first (patch -p1), and is part of the digest.

qt_host_version() {
    version=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools 2>/dev/null) ||
        { echo "build-qt: the host's Qt tools are missing (qt6-base-dev-tools)" >&2; exit 1; }
    upstream=${version%%+*}
    upstream=${upstream%%-*}
}

# The host's Qt CMake packages, in Debian's multiarch folder of the machine
# that builds: where another architecture's Qt is installed beside it (arm64's,
# for the cross-built package), its folder holds the same packages, for
# programs that this machine cannot run.
qt_host_cmake_dir() {
    local folder
    folder=/usr/lib/$(dpkg-architecture -qDEB_BUILD_MULTIARCH)/cmake
    [ -d "$folder/Qt6HostInfo" ] ||
        { echo "build-qt: the host's Qt CMake packages are missing (no $folder/Qt6HostInfo; install qt6-base-dev)" >&2; exit 1; }
    echo "$folder"
}

# Debian's source of qt6-base $version, unpacked afresh in $1 (a build
# broken off may have patched it) and printed. The source package is
# downloaded once, into $2, and kept there for every build of this version.
qt_source() {
    local work=$1 kept=$2 f
    mkdir -p "$kept"
    exec {source_lock}>"$kept.lock"
    flock "$source_lock"
    if [ ! -f "$kept/.complete" ]; then
        rm -rf "$kept/apt"
        mkdir -p "$kept/apt/lists/partial" "$kept/apt/sources.list.d" "$kept/apt/cache"
        # The machine's own archive, asked for sources as well, without
        # touching its apt configuration.
        for f in /etc/apt/sources.list.d/*.sources; do
            [ -f "$f" ] && sed 's/^Types:.*/Types: deb-src/' "$f" >"$kept/apt/sources.list.d/$(basename "$f")"
        done
        if [ -f /etc/apt/sources.list ]; then
            sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list >"$kept/apt/sources.list.d/main.list"
        fi
        local apt_options=(-o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$kept/apt/sources.list.d"
            -o "Dir::State::Lists=$kept/apt/lists" -o "Dir::Cache=$kept/apt/cache" -o "APT::Sandbox::User=root")
        apt-get "${apt_options[@]}" -q update >&2
        (cd "$kept" && apt-get "${apt_options[@]}" -q source --download-only "qt6-base=$version") >&2
        rm -rf "$kept/apt"
        touch "$kept/.complete"
    fi
    flock -u "$source_lock"
    rm -rf "$work"
    mkdir -p "$work"
    dpkg-source -q -x "$kept/qt6-base_$version.dsc" "$work/qt6-base" >&2
    echo "$work/qt6-base"
}

qt_build_once() {
    local target=$1 key=$2 configure=$3 patch
    shift 3
    [ $# -eq 0 ] || key=$( (echo "$key" && cat "$@") | sha256sum | cut -c1-12)
    local cache=${XDG_CACHE_HOME:-$HOME/.cache}/stop-game
    local prefix=$cache/qt-$upstream-$target-$key
    # One build at a time: a second run that wants this Qt waits for the first
    # to make it (CI builds Qt for Windows beside the runs that use it).
    mkdir -p "$cache"
    exec {lock}>"$prefix.lock"
    if ! flock -n "$lock"; then
        echo "build-qt: waiting for the build of Qt for $target that runs beside this" >&2
        flock "$lock"
    fi
    if [ -f "$prefix/.complete" ]; then
        echo "$prefix"
        return 0
    fi
    local work=$prefix.build src
    rm -rf "$prefix"
    src=$(qt_source "$work" "$cache/qt6-base-source-$version")
    for patch in "$@"; do
        patch -p1 -N -d "$src" <"$patch" >&2
    done
    echo "build-qt: Qt $version for $target, into $prefix" >&2
    "$configure" "$src" "$work/build" "$prefix" >&2
    cmake --build "$work/build" --parallel "$(nproc 2>/dev/null || echo 2)" >&2
    cmake --install "$work/build" >&2
    touch "$prefix/.complete"
    rm -rf "$work"
    echo "$prefix"
}
